/*
 * Drives the smoke, flame and lens flare of one exhaust from the car's state. OnStart finds the
 * particle system, flame light, flare and camera, and disables the component if the smoke system
 * is missing. Each frame sets the smoke first, then the flame, then the flare. The flare comes
 * last because it takes its strength and color from the flame light that the flame step has just
 * set.
 */
#include "Vehicle/VEKO_Exhaust.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Light.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/time/Time.h"

#include <algorithm>

void VEKO_Exhaust::OnStart() {
    VEKO_Component::OnStart();
    particle = getComponent<platform::ParticleSystem>();
    if (!particle) {
        platform::Log::error("VEKO_Exhaust on " + object().name() +
                             ": no particle system found on this object; the exhaust disables itself");
        setEnabled(false);
        return;
    }
    if (platform::ParticleSystem* f = flame.get()) {
        flameLight = f->object().getComponentInChildren<platform::Light>(true);
        if (platform::Light* light = flameLight.get()) {
            light->renderMode = platform::LightRenderMode::ForceVertex;
            // The exhaust's own flare follows the flame light; a second one on the light would double it.
            if (auto* own = light->getComponent<platform::LensFlare>()) platform::Runtime::current().destroy(own);
        }
    }
    // Takes the first flare that is not on the flame light's object, since that one was just
    // handed to destroy above.
    lensFlare = nullptr;
    const platform::Object* lightObject = flameLight ? &flameLight->object() : nullptr;
    for (platform::LensFlare* f : object().getComponentsInChildren<platform::LensFlare>(true))
        if (&f->object() != lightObject) {
            lensFlare = f;
            break;
        }
    mainCam = platform::Camera::main();
    m_cameraTimer = 0.0f;
}

void VEKO_Exhaust::onFrame() {
    platform::ParticleSystem* smoke = particle.get();
    if (!smoke) return;
    m_cameraTimer += platform::Time::deltaTime();
    // The main camera is looked up again at intervals, so the flare follows a camera change after
    // a short delay.
    if (m_cameraTimer >= kCameraLookupSeconds) {
        m_cameraTimer = 0.0f;
        mainCam = platform::Camera::main();
    }
    VEKO_CarController* car = CarController();
    const VEKO_Engine* engine = car ? car->Engine() : nullptr;
    if (!engine) {
        smoke->emission.enabled = false;
        return;
    }
    const float throttle = car->throttleInput_V;
    Smoke(engine->engineRunning, throttle, car->absoluteSpeed());
    if (engine->engineRunning)
        Flame(throttle, car->nosInput_V, car->engineRPM);
    else
        FlameOff();
    Flare();
}

// Needs a valid particle reference, which onFrame checks before calling. Above kSmokeTopSpeed the
// smoke is switched off entirely.
void VEKO_Exhaust::Smoke(bool running, float throttle, float kmh) {
    platform::ParticleSystem& smoke = *particle.get();
    if (!running || kmh > kSmokeTopSpeed) {
        smoke.emission.enabled = false;
        return;
    }
    if (!smoke.emission.enabled) {
        smoke.emission.enabled = true; // the rates follow from the next frame on
        if (!smoke.isPlaying()) smoke.play();
        return;
    }
    // All three values grow with throttle but do not fall below their minimum: half throttle gives
    // half the maximum, or the minimum if that is larger. std::clamp requires each minimum to be
    // no greater than its maximum.
    smoke.emission.rateOverTime = std::clamp(maxEmission * throttle, minEmission, maxEmission);
    smoke.main.startSpeed = std::clamp(maxSpeed * throttle, minSpeed, maxSpeed);
    smoke.main.startSize = std::clamp(maxSize * throttle, minSize, maxSize);
}

void VEKO_Exhaust::Flame(float throttle, float nitrous, float rpm) {
    // Only throttle above the lift-off limit re-arms a pop: at exactly the
    // limit the pop must still run out, not restart every frame.
    if (throttle > kLiftOffThrottle) flameTime = 0.0f;
    // A pop needs a lifted throttle within the RPM band and lasts until flameTime passes
    // kPopSeconds. Nitrous lights the flame regardless of these conditions.
    const bool liftOff = flameOnCutOff && rpm >= kPopMinRPM && rpm <= kPopMaxRPM && throttle <= kLiftOffThrottle &&
                         flameTime <= kPopSeconds;
    const bool boost = nitrous >= kNitrousFlame;
    if (!liftOff && !boost) {
        popping = false;
        FlameOff();
        return;
    }
    popping = true;
    // Counts nitrous time too, so a pop right after a long boost with the throttle lifted may have
    // no time left.
    flameTime += platform::Time::deltaTime();
    // Nitrous decides the color when both causes apply.
    const platform::Color color = boost ? boostFlameColor : flameColor;
    if (platform::ParticleSystem* f = flame.get()) {
        f->emission.enabled = true;
        // Enabling emission does not restart a system that has stopped, so it is also played.
        if (!f->isPlaying()) f->play();
        f->main.startColor = platform::MinMaxColor(color);
    }
    if (platform::Light* light = flameLight.get()) {
        // A new random strength each frame makes the light flicker between a quarter and full
        // intensity.
        light->intensity = m_random.range(0.25f, 1.0f) * kFlameLightIntensity;
        light->color = color;
    }
}

// Zeroing the light also darkens the flare, because Flare multiplies by its intensity.
void VEKO_Exhaust::FlameOff() {
    if (platform::ParticleSystem* f = flame.get()) f->emission.enabled = false;
    if (platform::Light* light = flameLight.get()) light->intensity = 0.0f;
}

void VEKO_Exhaust::Flare() {
    platform::LensFlare* flare = lensFlare.get();
    if (!flare) return;
    const platform::Camera* camera = mainCam.get();
    const platform::Light* light = flameLight.get();
    if (camera && light) {
        // The brightness depends on the angle between the exhaust's forward axis and the direction
        // to the camera, and on the distance.
        const platform::Vec3 toCamera = camera->object().position() - object().position();
        // Finite at the lens and continuous on the axis, as the car's lamps.
        finalFlareBrightness = VEKO_Light::FlareBrightness(flareBrightness, platform::Vec3::angle(object().forward(), toCamera),
                                                           toCamera.magnitude());
    } else {
        finalFlareBrightness = 0.0f;
    }
    // Without a flame light the product is 0, so the flare stays dark.
    flare->brightness = finalFlareBrightness * (light ? light->intensity : 0.0f);
    if (light) flare->color = light->color;
}

// Only the authored settings are registered. The smoke system, flame light, flare and camera are
// found in OnStart.
PLATFORM_REGISTER_COMPONENT(VEKO_Exhaust, VEKO_Component) {
    t.field("flame", &VEKO_Exhaust::flame);
    t.field("flameOnCutOff", &VEKO_Exhaust::flameOnCutOff);
    t.field("flameColor", &VEKO_Exhaust::flameColor);
    t.field("boostFlameColor", &VEKO_Exhaust::boostFlameColor);
    t.field("minEmission", &VEKO_Exhaust::minEmission);
    t.field("maxEmission", &VEKO_Exhaust::maxEmission);
    t.field("minSize", &VEKO_Exhaust::minSize);
    t.field("maxSize", &VEKO_Exhaust::maxSize);
    t.field("minSpeed", &VEKO_Exhaust::minSpeed);
    t.field("maxSpeed", &VEKO_Exhaust::maxSpeed);
    t.field("flareBrightness", &VEKO_Exhaust::flareBrightness);
}
