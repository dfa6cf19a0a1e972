#pragma once
// The course's finish trigger: once, when the car (a collider on one of
// `vehicleLayer`'s layers) enters, it closes the last segment, stops the
// car's engine and shows the finish with stars from the level score
// (3 → 3 stars, bonus 200; 2 → 2, 100; 0 or 1 → 1, 0), then pauses. A level
// whose clock already ran out does not finish.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <cstdint>

namespace platform {
class Collider;
}

class CheckpointManager;
class VEKO_CarController;

class CheckpointFinish : public platform::Component {
    PLATFORM_COMPONENT(CheckpointFinish)
public:
    platform::Ref<CheckpointManager> checkpointManager;
    uint32_t vehicleLayer = 0;
    platform::Ref<VEKO_CarController> carController;
    bool finishTriggered = false;

    static int StarsForScore(int score);

protected:
    void onStart() override;
    void onTriggerEnter(platform::Collider& other) override;
};
