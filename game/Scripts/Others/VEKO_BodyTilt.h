#pragma once
// Body lean add-on: the visible body leans with the car's pitch and yaw
// rates while the physics body stays level. At first start the tilt targets
// move under a rotating container, the tilt root, and their colliders are
// copied onto plain objects left behind on the car (so the compound body
// keeps its shape); a part on a rigid body of its own (a detachable door)
// keeps its colliders. The car's hood camera mounts move under the tilt root
// too, so the in-car view leans with the cockpit. Every frame the tilt root
// turns to the smoothed lean.
//
// Angles in degrees; pitch about the car's x axis, roll about z; Euler
// rotations apply z, then x, then y (y up). One of the car's other add-ons,
// on an object at the car's origin; its tilt root is the constraint source of
// the detachable parts. Runs after the car and its modules (priority 10).

#include "Base/VEKO_Component.h"

#include "platform/math/Vec3.h"

#include <vector>

class VEKO_BodyTilt : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_BodyTilt)
public:
    int executionPriority() const override { return 10; }
    // Reset on enabling or disabling: nothing to reset.
    void Reload() {}

    // The tilt root, made on first use as "TiltRoot" under this object
    // (local pose zero, unit scale); nullptr once the add-on is disabled for a
    // set-up it cannot serve.
    platform::Object* _tiltRoot();

    // Lean targets (degrees) for angular velocity w (rad/s, in the add-on's
    // frame); movingBackwards flips the roll.
    platform::Vec3 TiltTarget(const platform::Vec3& w, bool movingBackwards) const;
    // Moves the current lean towards target over one frame.
    void Smooth(const platform::Vec3& target, float frameSeconds);
    // A copy of another player's car leans by the motion its owner sends
    // (world rad/s and m/s): its body is posed from the stream, so the body's
    // own spin says little. Used from then on, each call replacing the last.
    void FollowSentMotion(const platform::Vec3& angularVelocity, const platform::Vec3& velocity);

    std::vector<platform::Ref<platform::Object>> tiltTargets; // body parts that lean
    float maxTiltAngle = 7.0f;          // degrees of roll; pitch up to half of it
    float forwardTiltMultiplier = 5.0f; // pitch gain
    float sidewaysTiltMultiplier = 5.0f; // roll gain
    float tiltSmoothSpeed = 5.0f;       // 1/s; 0 or less applies targets at once
    platform::Vec3 _currentTiltEuler;   // degrees: pitch (x), roll (z)
    platform::Ref<platform::Object> _tiltRootInstance;

protected:
    void OnStart() override;
    void onFrame() override;

private:
    void MoveTargets();
    void MoveHoodCameras();
    void CopyColliders(platform::Object& target, platform::Object& container);
    void SetLayers();

    bool m_followSent = false;
    platform::Vec3 m_sentAngularVelocity; // rad/s, world
    platform::Vec3 m_sentVelocity;        // m/s, world
};
