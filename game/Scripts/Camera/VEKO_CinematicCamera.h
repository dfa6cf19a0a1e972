#pragma once
// Cinematic rig: stays about 10 m ahead of the player car facing back at it;
// an animation in scene data moves its "Pivot" child, and a
// VEKO_FOVForCinematicCamera below it feeds the field of view.

#include "Base/VEKO_Singleton.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

class VEKO_CinematicCamera : public VEKO_Singleton<VEKO_CinematicCamera> {
    PLATFORM_COMPONENT(VEKO_CinematicCamera)
public:
    // The child "Pivot", made on first use.
    platform::Object* Pivot();

    platform::Ref<platform::Object> pivot;
    platform::Vec3 targetPosition;
    float targetFOV = 60.0f;             // degrees
    static constexpr float kLead = 10.0f; // m ahead of the car
    static constexpr float kTurnRate = 3.0f; // 1/s

protected:
    void onStart() override;
    void onFrame() override;
};
