#pragma once
// Roadside camera rig: stands at a spot, looks at the player car and jumps
// to a new spot ahead of it when the car gets farther than maxDistance.
// The chase camera parents itself to this rig in the fixed view.

#include "Base/VEKO_Singleton.h"

#include "platform/math/Math.h"
#include "platform/math/Random.h"

class VEKO_CarController;

class VEKO_FixedCamera : public VEKO_Singleton<VEKO_FixedCamera> {
    PLATFORM_COMPONENT(VEKO_FixedCamera)
public:
    void ChangePosition();

    platform::Vec3 targetPosition; // look-at point, world
    float maxDistance = 50.0f;     // m before the rig jumps
    float distance = 0.0f;         // m to the car, last frame
    float minimumFOV = 20.0f;      // degrees, far
    float maximumFOV = 60.0f;      // degrees
    bool canTrackNow = false;      // set by the chase camera in the fixed view

    static constexpr float kNearFOV = 70.0f;        // degrees while the car is close
    static constexpr float kHitStandOff = 3.0f;     // m from a hit toward the car
    static constexpr float kMaxTurn = 15.0f;        // degrees off the car's heading
    static constexpr float kOpenRoadReach = 0.9f;   // x maxDistance without a hit

protected:
    void onLateFrame() override;

private:
    VEKO_CarController* TrackedCar() const;
    platform::Random _random{0x5eedu};
};
