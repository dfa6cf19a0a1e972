#pragma once
// One lamp of the car: a scene light on the same object, the glowing
// material slots of the lamp's body mesh and an optional lens flare.
//
// Every frame the lamp reads its car's lights module, works out the target
// intensity for its type and fades the scene light towards it (towards 0
// once broken); the glow follows the light's current intensity. Usable
// without a car (target 0). A trailer's lamps take the towing car.
//
// Damage: OnCollision(impulse) takes 20 strength per unit of impulse and
// breaks the lamp at or below breakPoint; OnRepair mends it.

#include "Base/VEKO_Component.h"

#include "platform/math/Color.h"
#include "platform/render/Light.h"

#include <string>
#include <vector>

class VEKO_Lights;

namespace platform {
class Camera;
class Material;
class Renderer;
} // namespace platform

class VEKO_Light : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Light)
public:
    enum class LightType {
        Headlight_LowBeam,
        Headlight_HighBeam,
        Brakelight,
        Taillight,
        Reverselight,
        IndicatorLeftLight,
        IndicatorRightLight,
    };

    // What a lamp last wrote into a material: the write is repeated only when
    // the glow changes or something else touched the material since.
    struct GlowState {
        platform::Ref<platform::Material> material;
        uint64_t version = 0; // the material's version after the write
        platform::Color color; // the glow colour written
    };

    // A further glowing material slot.
    struct VEKO_EmissiveRenderer {
        platform::Ref<platform::Renderer> emissiveRenderer;
        int emissiveMaterialIndex = 0;
        platform::Ref<platform::Material> emissiveMaterial; // resolved on first use
        platform::Color emissiveColor = platform::Color::white(); // glow at intensity 1
        std::string shaderKeywordEmissionEnable = "_EMISSION";
        std::string shaderKeywordEmissionColor = "_EmissionColor";
        GlowState glowState;
    };

    // ---- operations ----------------------------------------------------
    // Damage entry: impulse as the damage module scales it (20 strength per unit).
    void OnCollision(float impulse);
    // Repair entry: mends the lamp and restores its strength.
    void OnRepair();
    platform::Color GetLightColor();
    void SetLightColor(const platform::Color& color);
    // Reset on enabling or disabling: the light and flare go dark at once.
    void Reload();
    // The car whose light flags this lamp follows; a trailer's lamps take
    // the towing car (none: looked up among the parents again).
    void SetCarController(VEKO_CarController* car);
    // The scene light on the lamp's object, or nullptr.
    platform::Light* GetLight() const;

    // ---- rules, exposed for the tests ---------------------------------
    // Intensity this lamp aims for under the module's switches; a negative
    // value for a type that does not fade.
    float TargetIntensity(const VEKO_Lights& lights) const;
    // Fraction of the way to the target covered in one frame.
    static float FadeFraction(float frameSeconds, float smoothness);
    // Flare brightness seen from a camera at angleDegrees off the lamp's
    // forward axis and distance metres away; finite and never negative.
    static float FlareBrightness(float baseBrightness, float angleDegrees, float distance);

    // ---- fields ----------------------------------------------------------
    LightType lightType = LightType::Headlight_LowBeam;
    float intensity = 1.0f;   // full intensity (light multiplier)
    float smoothness = 0.5f;  // fade speed factor
    platform::LightRenderMode lightRendererMode = platform::LightRenderMode::Auto;
    bool overrideRenderMode = false; // keep the authored render mode

    platform::Ref<platform::Renderer> emissiveRenderer;
    int emissiveMaterialIndex = 0;
    platform::Ref<platform::Material> emissiveMaterial; // resolved on first use
    platform::Color emissiveColor = platform::Color::white();
    std::string shaderKeywordEmissionEnable = "_EMISSION";
    std::string shaderKeywordEmissionColor = "_EmissionColor";
    std::vector<VEKO_EmissiveRenderer> additionalEmissiveRenderers;

    bool useLensFlares = true;
    platform::Ref<platform::LensFlare> lensFlare; // found at start
    float flareBrightness = 1.5f;
    float finalFlareBrightness = 0.0f;

    bool isBreakable = true; // authored; breaking does not consult it
    float strength = 100.0f;
    int breakPoint = 35;     // broken at or below this strength
    float orgStrength = 100.0f;
    bool broken = false;

    platform::Ref<platform::Camera> mainCam; // refreshed every second

protected:
    void OnStart() override;
    void onFrame() override;

private:
    // Enables the keyword and sets the glow colour on one slot.
    static void Glow(platform::Material& material, const std::string& keyword, const std::string& colorProperty,
                     const platform::Color& color, float lightIntensity, GlowState& state);
    void UpdateGlow(float lightIntensity);
    // Every glowing slot shows lightIntensity as last written, untouched since.
    bool GlowShows(float lightIntensity) const;
    void UpdateLensFlare(const platform::Light& light);

    platform::Ref<platform::Light> m_light; // the scene light on this object, looked up again once gone
    GlowState m_glowState;         // of the main glowing slot
    float m_cameraLookupTimer = 0.0f; // s since mainCam was looked up
    bool m_missingLightReported = false;
    bool m_settled = false; // the last frame left the light at its aim
};
