#pragma once
// A spinning shredder: turns about `direction` with `force` as an angular
// acceleration (rad/s² per unit), never faster than 5 rad/s.

#include "Others/VEKO_CrashHazard.h"

class VEKO_CrashShredder : public VEKO_CrashHazard {
    PLATFORM_COMPONENT(VEKO_CrashShredder)
public:
    static constexpr float kMaxAngularSpeed = 5.0f; // rad/s

    platform::Vec3 direction = platform::Vec3(1, 0, 0); // local spin axis
    float force = 1.0f;

protected:
    void Drive(platform::Rigidbody& body, float t) override;
};
