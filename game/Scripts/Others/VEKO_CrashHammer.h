#pragma once
// A swinging hammer: pushed along its local `torque` vector with an
// acceleration of torque × length × sin(t × speed) (m/s²), so it swings
// about its hinge. It cannot work without its joint.

#include "Others/VEKO_CrashHazard.h"

class VEKO_CrashHammer : public VEKO_CrashHazard {
    PLATFORM_COMPONENT(VEKO_CrashHammer)
public:
    platform::Vec3 torque = platform::Vec3(1, 0, 0);
    float length = 1.0f;
    float speed = 1.0f; // rad/s of the swing

protected:
    void Drive(platform::Rigidbody& body, float t) override;
    bool NeedsJoint() const override { return true; }
};
