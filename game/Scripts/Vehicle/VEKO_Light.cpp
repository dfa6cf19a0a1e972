/*
 * Drives one car lamp: picks the brightness its role calls for from the car's shared light state,
 * fades the light component towards it, and carries the result into emissive materials and a lens
 * flare. Each frame the faded light intensity is the single source for the other two, so glow and
 * flare follow the fade and not the switch. Collisions wear the strength down until the lamp
 * breaks, which changes only the brightness it aims for; repair undoes that. Material and light
 * writes are skipped while the lamp rests at its aim and nothing else has touched them. OnStart
 * has to run first, since it records the strength that repair restores and finds the flare and
 * camera.
 */
#include "Vehicle/VEKO_Light.h"

#include "Data Assets/VEKO_Settings.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Lights.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kDamagePerImpulse = 20.0f;      // strength lost per unit of impulse
constexpr float kTailOnlyBrakeIntensity = 0.3f; // brake lamps as tail lamps on cars without any
constexpr float kIndicatorLitFraction = 0.5f;   // lit part of each blink second
constexpr float kFadeRate = 100.0f;             // fade fraction per second per unit smoothness
constexpr float kCameraLookupSeconds = 1.0f;    // scaled time between main-camera lookups
constexpr float kExposureWeight = 0.5f;         // "_EmissiveExposureWeight" of glowing lamps
// Flare: full brightness up to this distance straight ahead, falling as
// 1/d beyond it, and fading out linearly to nothing at 100 degrees off axis.
constexpr float kFlareNearDistance = 4.0f / 3.0f; // m
constexpr float kFlareFadeDegrees = 100.0f;
} // namespace

// ---- rules ------------------------------------------------------------------------

float VEKO_Light::TargetIntensity(const VEKO_Lights& lights) const {
    // Reads only the car's light state, not the damage; onFrame replaces the result with 0 for a
    // broken lamp. A type that matches no case yields -1, which onFrame takes as "leave the
    // light's intensity alone".
    switch (lightType) {
    case LightType::Headlight_LowBeam:
        return lights.lowBeamHeadlights ? intensity : 0.0f;
    case LightType::Headlight_HighBeam:
        // With highBeamWithLowBeamOnly set, the high beam also needs the low beam on; without it
        // the high beam switch alone is enough.
        return lights.highBeamHeadlights && (!lights.highBeamWithLowBeamOnly || lights.lowBeamHeadlights) ? intensity
                                                                                                            : 0.0f;
    case LightType::Brakelight:
        if (lights.brakeLights) return intensity;
        // Braking has already returned above, so this is the lamp at rest: it doubles as a dim
        // tail lamp with the headlights on, but only if the car has no tail lamp of its own.
        return !lights.tailLightFound && lights.lowBeamHeadlights ? kTailOnlyBrakeIntensity : 0.0f;
    case LightType::Taillight:
        // Braking wins over the headlights and uses a fixed 1, so the configured intensity counts
        // only for the plain tail lamp.
        if (lights.brakeLights) return 1.0f;
        return lights.lowBeamHeadlights ? intensity : 0.0f;
    case LightType::Reverselight:
        return lights.reverseLights ? intensity : 0.0f;
    case LightType::IndicatorLeftLight:
    case LightType::IndicatorRightLight: {
        const bool own = lightType == LightType::IndicatorLeftLight ? lights.indicatorsLeft : lights.indicatorsRight;
        // indicatorsAll lights both sides, whatever the state of the lamp's own side.
        if (!own && !lights.indicatorsAll) return 0.0f;
        // The timer belongs to the car's light state, so all its indicators blink in step: lit at
        // 0.49, dark from 0.5.
        return lights.indicatorTimer < kIndicatorLitFraction ? intensity : 0.0f;
    }
    }
    return -1.0f;
}

// Share of the remaining gap closed this frame. With 0.02 s and smoothness 0.2 it is 0.4, so a
// lamp going from 0 to 1 reaches 0.4, then 0.64. A larger smoothness therefore means a faster
// change, and 0 freezes the lamp. The clamp keeps a long frame from overshooting the aim.
float VEKO_Light::FadeFraction(float frameSeconds, float smoothness) {
    return platform::math::clamp(frameSeconds * smoothness * kFadeRate, 0.0f, 1.0f);
}

float VEKO_Light::FlareBrightness(float baseBrightness, float angleDegrees, float distance) {
    // One expression for every angle (no special case straight ahead) and a
    // near limit, so the flare neither jumps on the axis nor blows up at the lens.
    if (!std::isfinite(angleDegrees) || !std::isfinite(distance) || !std::isfinite(baseBrightness)) return 0.0f;
    // The max keeps this at 1 or below and rules out a division by zero when the camera sits on
    // the lamp.
    const float nearFactor = kFlareNearDistance / std::max(distance, kFlareNearDistance);
    const float angleFactor = 1.0f - angleDegrees / kFlareFadeDegrees;
    // Beyond 100 degrees the angle factor turns negative, hence the floor at 0. Example: base 1.5,
    // 50 degrees and 4 m give 1.5 * 1/3 * 0.5 = 0.25.
    return std::max(0.0f, baseBrightness * nearFactor * angleFactor);
}

// ---- operations ---------------------------------------------------------------------

void VEKO_Light::OnCollision(float impulse) {
    if (!isActiveAndEnabled() || broken) return;
    // A negative impulse would add strength, and a NaN would come out of the max below as 0 and
    // wipe out the whole strength.
    if (!std::isfinite(impulse) || impulse <= 0.0f) return;
    // With strength 100 and breakPoint 35, an impulse of 2 leaves 60 and the lamp works on; a
    // further 1.25 leaves 35, which breaks it because the limit itself counts.
    strength = std::max(0.0f, strength - kDamagePerImpulse * impulse);
    if (strength <= static_cast<float>(breakPoint)) broken = true;
}

// Nothing is written to the light here: once broken is cleared, the aim in onFrame differs from
// the dark light again and the lamp fades back up.
void VEKO_Light::OnRepair() {
    if (!isActiveAndEnabled()) return;
    broken = false;
    strength = orgStrength;
}

platform::Color VEKO_Light::GetLightColor() {
    const platform::Light* light = GetLight();
    return light ? light->color : platform::Color::white();
}

void VEKO_Light::SetLightColor(const platform::Color& color) {
    if (platform::Light* light = GetLight()) light->color = color;
}

// Forces the lamp dark at once. The settled test in onFrame compares the real intensity with the
// aim, so a lamp that should be lit fades in again from 0 without any flag being reset here.
void VEKO_Light::Reload() {
    if (platform::Light* light = GetLight()) light->intensity = 0.0f;
    finalFlareBrightness = 0.0f;
}

void VEKO_Light::SetCarController(VEKO_CarController* car) { _carController = car; }

platform::Light* VEKO_Light::GetLight() const { return hasObject() ? getComponent<platform::Light>() : nullptr; }

// ---- life cycle ---------------------------------------------------------------------

void VEKO_Light::OnStart() {
    // Fetched only if flares are enabled at this point; switching useLensFlares on later does not
    // look the flare up.
    if (useLensFlares) lensFlare = getComponent<platform::LensFlare>();
    // Taken before any collision can lower it in play; a lamp that starts with reduced strength is
    // repaired to that reduced value.
    orgStrength = strength;
    if (!overrideRenderMode) {
        if (const VEKO_Settings* settings = VEKOSettings()) {
            const auto mode = [](bool vertex) {
                return vertex ? platform::LightRenderMode::ForceVertex : platform::LightRenderMode::ForcePixel;
            };
            switch (lightType) {
            case LightType::Headlight_LowBeam: lightRendererMode = mode(settings->useHeadLightsAsVertexLights); break;
            case LightType::Brakelight:
            case LightType::Taillight: lightRendererMode = mode(settings->useBrakeLightsAsVertexLights); break;
            case LightType::Reverselight: lightRendererMode = mode(settings->useReverseLightsAsVertexLights); break;
            case LightType::IndicatorLeftLight:
            case LightType::IndicatorRightLight:
                lightRendererMode = mode(settings->useIndicatorLightsAsVertexLights);
                break;
            case LightType::Headlight_HighBeam: break; // keeps its authored mode
            }
        }
    }
    mainCam = platform::Camera::main();
    m_cameraLookupTimer = 0.0f;
}

void VEKO_Light::onFrame() {
    // The component is cached and looked up again only when the reference is missing, so a light
    // added later is picked up.
    if (m_light.missing()) m_light = GetLight();
    platform::Light* light = m_light.get();
    if (!light) {
        // Logged once per lamp, not every frame.
        if (!m_missingLightReported)
            platform::Log::error("VEKO_Light: " + object().name() + " has no Light component; the lamp stays dark.");
        m_missingLightReported = true;
        return;
    }
    const float dt = platform::Time::deltaTime();
    m_cameraLookupTimer += dt;
    if (m_cameraLookupTimer >= kCameraLookupSeconds) {
        m_cameraLookupTimer = 0.0f;
        mainCam = platform::Camera::main();
    }

    VEKO_CarController* car = CarController();
    const VEKO_Lights* lights = car ? car->Lights() : nullptr;
    // Without a car or its lights the lamp fades to dark, while the glow and render mode below
    // stay untouched.
    const float target = lights ? TargetIntensity(*lights) : 0.0f;
    // A lamp at its aim whose light and glow nobody else wrote since has
    // nothing to write (most lamps, most frames).
    const float aim = broken ? 0.0f : target;
    // m_settled alone is not enough: intensity, render mode and glow are compared again so that an
    // outside write, a new aim or a changed colour brings the lamp back to work.
    const bool settled = m_settled && lights && light->intensity == aim && light->renderMode == lightRendererMode &&
                         GlowShows(light->intensity);
    if (!settled) {
        if (target >= 0.0f) {
            const float k = FadeFraction(dt, smoothness);
            light->intensity = platform::math::lerp(light->intensity, aim, k);
        }
        if (lights) {
            UpdateGlow(light->intensity);
            light->renderMode = lightRendererMode;
        }
        // Exact equality is intended: the fade closes a share of the gap each frame, and writing
        // must go on until the last step has landed.
        m_settled = lights && target >= 0.0f && light->intensity == aim;
    }
    // Runs for settled lamps too, because the flare depends on where the camera and lamp are, not
    // just on the light.
    UpdateLensFlare(*light);
}

namespace {
// Whether the slot's last write still shows this glow. A slot without a
// material written shows it only while it has no renderer to glow on.
bool SlotShows(const platform::Ref<platform::Renderer>& renderer, const VEKO_Light::GlowState& state,
               const platform::Color& glow) {
    if (const platform::Material* material = state.material.get())
        return state.version == material->version() && state.color == glow;
    return renderer.missing();
}
} // namespace

// Must build the glow from the same product as Glow, since the colours are compared for equality;
// any difference would keep the lamp from settling.
bool VEKO_Light::GlowShows(float lightIntensity) const {
    if (!SlotShows(emissiveRenderer, m_glowState, emissiveColor * lightIntensity)) return false;
    for (const VEKO_EmissiveRenderer& slot : additionalEmissiveRenderers)
        if (!SlotShows(slot.emissiveRenderer, slot.glowState, slot.emissiveColor * lightIntensity)) return false;
    return true;
}

void VEKO_Light::Glow(platform::Material& material, const std::string& keyword, const std::string& colorProperty,
                      const platform::Color& color, float lightIntensity, GlowState& state) {
    const platform::Color glow = color * lightIntensity;
    // The version tells whether the material was written since this slot's last write; an equal
    // colour alone would miss a change made by someone else.
    if (state.material.get() == &material && state.version == material.version() && state.color == glow) return;
    if (!keyword.empty()) material.enableKeyword(keyword);
    material.setColor(colorProperty, glow);
    if (material.hasProperty("_EmissiveExposureWeight")) material.setFloat("_EmissiveExposureWeight", kExposureWeight);
    // The version is read after the writes above. Taken earlier, the slot's own changes would look
    // like foreign ones and cause a rewrite every frame.
    state = {platform::Ref<platform::Material>(&material), material.version(), glow};
}

void VEKO_Light::UpdateGlow(float lightIntensity) {
    if (platform::Renderer* renderer = emissiveRenderer.get()) {
        // Once found, the material is kept, so changing the index later has no effect while that
        // material still exists.
        if (emissiveMaterial.missing()) emissiveMaterial = renderer->materialAt(emissiveMaterialIndex);
        if (platform::Material* material = emissiveMaterial.get())
            Glow(*material, shaderKeywordEmissionEnable, shaderKeywordEmissionColor, emissiveColor, lightIntensity,
                 m_glowState);
    }
    // By reference, because the found material and the glow state are stored in the slot for the
    // next frame.
    for (VEKO_EmissiveRenderer& slot : additionalEmissiveRenderers) {
        platform::Renderer* renderer = slot.emissiveRenderer.get();
        if (!renderer || slot.emissiveMaterialIndex < 0 || slot.emissiveMaterialIndex >= renderer->materialCount())
            continue;
        if (slot.emissiveMaterial.missing()) slot.emissiveMaterial = renderer->materialAt(slot.emissiveMaterialIndex);
        if (platform::Material* material = slot.emissiveMaterial.get())
            Glow(*material, slot.shaderKeywordEmissionEnable, slot.shaderKeywordEmissionColor, slot.emissiveColor,
                 lightIntensity, slot.glowState);
    }
}

void VEKO_Light::UpdateLensFlare(const platform::Light& light) {
    platform::LensFlare* flare = lensFlare.get();
    const platform::Camera* camera = mainCam.get();
    if (!flare || !useLensFlares || !camera) return;
    const platform::Vec3 toCamera = camera->object().position() - object().position();
    // 0 degrees means the camera is straight in front of the lamp, looking into the beam.
    const float a = platform::Vec3::angle(object().forward(), toCamera);
    const float d = toCamera.magnitude();
    finalFlareBrightness = FlareBrightness(flareBrightness, a, d);
    // Scaling by the faded intensity makes the flare rise and die with the lamp;
    // finalFlareBrightness itself leaves the intensity out.
    flare->brightness = finalFlareBrightness * light.intensity;
    flare->color = light.color;
}

// Names are given without values, so they pair with the enumerators by order alone; a new lamp
// type needs its name at the matching place.
PLATFORM_REGISTER_ENUM(VEKO_Light::LightType, "Headlight_LowBeam", "Headlight_HighBeam", "Brakelight", "Taillight",
                       "Reverselight", "IndicatorLeftLight", "IndicatorRightLight");

// Only the authored settings are registered; the cached material and glow state are rebuilt while
// running.
PLATFORM_REGISTER_STRUCT(VEKO_Light::VEKO_EmissiveRenderer) {
    using E = VEKO_Light::VEKO_EmissiveRenderer;
    t.field("emissiveRenderer", &E::emissiveRenderer);
    t.field("emissiveMaterialIndex", &E::emissiveMaterialIndex);
    t.field("emissiveColor", &E::emissiveColor);
    t.field("shaderKeywordEmissionEnable", &E::shaderKeywordEmissionEnable);
    t.field("shaderKeywordEmissionColor", &E::shaderKeywordEmissionColor);
}

// strength and broken are registered along with the settings, so a lamp can start out worn or
// already broken.
PLATFORM_REGISTER_COMPONENT(VEKO_Light, VEKO_Component) {
    t.field("lightType", &VEKO_Light::lightType);
    t.field("intensity", &VEKO_Light::intensity);
    t.field("smoothness", &VEKO_Light::smoothness);
    t.field("lightRendererMode", &VEKO_Light::lightRendererMode);
    t.field("overrideRenderMode", &VEKO_Light::overrideRenderMode);
    t.field("emissiveRenderer", &VEKO_Light::emissiveRenderer);
    t.field("emissiveMaterialIndex", &VEKO_Light::emissiveMaterialIndex);
    t.field("emissiveColor", &VEKO_Light::emissiveColor);
    t.field("shaderKeywordEmissionEnable", &VEKO_Light::shaderKeywordEmissionEnable);
    t.field("shaderKeywordEmissionColor", &VEKO_Light::shaderKeywordEmissionColor);
    t.field("additionalEmissiveRenderers", &VEKO_Light::additionalEmissiveRenderers);
    t.field("useLensFlares", &VEKO_Light::useLensFlares);
    t.field("flareBrightness", &VEKO_Light::flareBrightness);
    t.field("isBreakable", &VEKO_Light::isBreakable);
    t.field("strength", &VEKO_Light::strength);
    t.field("breakPoint", &VEKO_Light::breakPoint);
    t.field("broken", &VEKO_Light::broken);
}
