#pragma once
// Wheel blur add-on: a semi-transparent spinning disc over each wheel that
// fades in with wheel speed (blur |RPM| / 2000, not clamped, reached at the
// rate smoothness per second), so fast wheels look blurred. The discs come
// from the settings' wheelBlur template; each is a root under this add-on
// with the renderer on a child, whose material's "_BlurIntensity" carries
// the blur. The discs are posed after all frame updates.
//
// Enabling or disabling resets every disc's spin angle and its material's
// blur to 0; the stored blur values stay, so fading resumes from them.

#include "Base/VEKO_Component.h"

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

#include <cstdint>
#include <vector>

namespace platform {
class Material;
class Renderer;
} // namespace platform

class VEKO_WheelCollider;

class VEKO_WheelBlur : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_WheelBlur)
public:
    static constexpr float kFullBlurRPM = 2000.0f;   // RPM of blur 1
    static constexpr const char* kBlurProperty = "_BlurIntensity";

    struct Wheel {
        platform::Ref<platform::Renderer> blurredWheel;
        platform::Ref<VEKO_WheelCollider> wheelCollider;
        float wheelRPM = 0.0f; // accumulated spin angle, degrees
        float shownBlur = -1.0f;  // blur last written to the material (< 0: none)
        uint64_t shownVersion = 0; // the material's version after that write
        // Camber and steering of the disc in the car's frame, built again only
        // when one of them or the side changes.
        float turnSteer = 0.0f;  // degrees
        float turnCamber = 0.0f; // degrees, signed for the side
        bool turnBuilt = false;
        platform::Quat turn = platform::Quat::identity();
    };
    // Blur changes smaller than this are not written: no 8-bit picture shows
    // them. A wheel coming to rest shows none once its blur is below it.
    static constexpr float kBlurStep = 1.0f / 1024.0f;

    // Destroys the old discs and makes one per wheel module of the car.
    void CreateRenderers();
    // Destroys every child of the add-on at the end of the frame; the Editor
    // form at once.
    void DestroyRenderers();
    void DestroyRenderersEditor();
    // Reset on enabling or disabling.
    void Reload();
    // Poses every disc at the centre of its wheel model's bounds.
    void Toggle();

    std::vector<Wheel> wheelBlurRenderers;
    platform::Ref<platform::Material> targetMaterial; // for every disc when set
    platform::Vec3 offset{0.1f, 0.0f, 0.0f};          // m, outward from the wheel on either side
    float scale = 0.06f;                              // uniform local scale of a disc
    float rotationSpeed = 0.25f;                      // spin factor
    std::vector<float> blurIntensity;                 // per wheel
    float smoothness = 20.0f;                         // 1/s, blur fade rate

protected:
    void OnStart() override;
    void onLateFrame() override;

private:
    // Pose steps: root at position with the spin and steer, side offset and camber, renderer rotation and scale.
    void Pose(Wheel& wheel, const platform::Vec3& position);
    // Writes the blur when it moved by a step from the one shown, reached
    // rest, or someone else wrote the material since; exact: whenever it differs.
    void SetBlur(Wheel& wheel, float value, bool exact = false);
};
