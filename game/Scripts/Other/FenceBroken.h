#pragma once
// A fence that shatters into physics pieces when a contact begins with a
// normal impulse of at least `breakThreshold`, and pays its reward as an
// arcade bonus when the scene has an arcade level. Each piece then gets an
// explosion impulse of F = J × forceMultiplier at the hit point (linear
// falloff to `explosionRadius`), a push of F × directionalForce along the hit
// direction and a random spin of up to F × torqueMultiplier.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Random.h"
#include "platform/math/Vec3.h"

#include <vector>

namespace platform {
class AudioClip;
class AudioSource;
class Collider;
class Rigidbody;
} // namespace platform

class LevelsArcade;

class FenceBroken : public platform::Component {
    PLATFORM_COMPONENT(FenceBroken)
public:
    static constexpr float kMinDirectionLength = 0.00001f; // m/s: slower hits push no way in particular

    platform::Ref<platform::Object> fenceIntact, fenceBroken;
    int reward = 90;                  // coins of arcade bonus
    platform::Ref<platform::AudioSource> audioSource;
    platform::Ref<platform::AudioClip> breakSound;
    float breakThreshold = 7000.0f;   // N·s
    float explosionRadius = 2.0f;     // m
    float upwardModifier = 0.5f;      // m the blast centre is lowered
    float forceMultiplier = 0.07f;    // N·s of break force per N·s of hit impulse
    float directionalForce = 0.7f;    // share of F along the hit direction
    float torqueMultiplier = 0.7f;    // share of F as random spin

    std::vector<platform::Ref<platform::Rigidbody>> pieces;
    platform::Ref<platform::Collider> fenceCollider;
    platform::Ref<LevelsArcade> levelsArcade;
    bool isBroken = false;
    float lastBreakForce = 0.0f; // N·s, F of the break

    // Breaks the fence with force F at a world point, pushed along a unit direction.
    void Break(float force, const platform::Vec3& point, const platform::Vec3& direction);

protected:
    void onCreate() override;
    void onContactEnter(const platform::Collision& collision) override;

private:
    platform::Random m_random;
};
