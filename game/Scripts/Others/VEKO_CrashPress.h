#pragma once
// A press: pushed up and down along its local y axis with an acceleration
// of length × sin(t × speed) (m/s²).

#include "Others/VEKO_CrashHazard.h"

class VEKO_CrashPress : public VEKO_CrashHazard {
    PLATFORM_COMPONENT(VEKO_CrashPress)
public:
    float length = 1.0f;
    float speed = 1.0f; // rad/s of the swing

protected:
    void Drive(platform::Rigidbody& body, float t) override;
};
