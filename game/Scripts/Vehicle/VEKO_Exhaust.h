#pragma once
// One tailpipe: a smoke particle system on its own object that puffs harder
// with throttle while the car is slow (25 km/h or less, engine running), and
// an optional flame particle system with a flickering light and a lens
// flare. The flame pops when the driver lifts off near the limiter (RPM in
// 5000..5500, throttle at most 0.25) for at most 0.5 s, re-armed once the
// throttle goes above 0.25 again, and burns while nitrous is applied
// (0.75 or more; blue then). `popping` tells the car's audio to play pops.

#include "Base/VEKO_Component.h"

#include "platform/base/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Random.h"

namespace platform {
class Camera;
class LensFlare;
class Light;
class ParticleSystem;
} // namespace platform

class VEKO_Exhaust : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Exhaust)
public:
    static constexpr float kSmokeTopSpeed = 25.0f;       // km/h; faster cars leave no smoke
    static constexpr float kPopMinRPM = 5000.0f;         // RPM
    static constexpr float kPopMaxRPM = 5500.0f;         // RPM
    static constexpr float kLiftOffThrottle = 0.25f;     // 0..1
    static constexpr float kPopSeconds = 0.5f;           // s, longest lift-off pop
    static constexpr float kNitrousFlame = 0.75f;        // applied nitrous input, 0..1
    static constexpr float kFlameLightIntensity = 3.0f;  // times a random 0.25..1
    static constexpr float kCameraLookupSeconds = 1.0f;  // s of scaled time

    void Reload() {}

    platform::Ref<platform::ParticleSystem> particle; // smoke, on this object
    platform::Ref<platform::ParticleSystem> flame;    // optional
    platform::Ref<platform::Light> flameLight;        // first light under the flame
    platform::Ref<platform::LensFlare> lensFlare;     // first flare under the exhaust
    bool flameOnCutOff = true;
    float flameTime = 0.0f; // s the current pop has lasted
    platform::Color flameColor = platform::Color(1, 0, 0, 1);
    platform::Color boostFlameColor = platform::Color(0, 0, 1, 1);
    float minEmission = 5.0f, maxEmission = 20.0f; // smoke particles/s
    float minSize = 1.0f, maxSize = 4.0f;          // smoke start size, m
    float minSpeed = 0.1f, maxSpeed = 1.0f;        // smoke start speed, m/s
    float flareBrightness = 1.0f;
    float finalFlareBrightness = 0.0f;
    bool popping = false;
    platform::Ref<platform::Camera> mainCam;

protected:
    void OnStart() override;
    void onFrame() override;

private:
    void Smoke(bool running, float throttle, float kmh);
    void Flame(float throttle, float nitrous, float rpm);
    void FlameOff();
    void Flare();

    float m_cameraTimer = 0.0f; // s since the last camera lookup
    platform::Random m_random{0xf1a3u};
};
