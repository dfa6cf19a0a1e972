#pragma once
// Base of the arcade level's finish and failure triggers: acts once, when a
// collider on one of `vehicleLayer`'s layers enters.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <cstdint>

namespace platform {
class Collider;
}

class LevelsArcade;

class LevelsArcadeTrigger : public platform::Component {
    PLATFORM_COMPONENT(LevelsArcadeTrigger)
public:
    uint32_t vehicleLayer = 0; // layer mask of what counts as the car
    platform::Ref<LevelsArcade> levelsArcade;
    bool triggered = false;

protected:
    void onCreate() override;
    void onTriggerEnter(platform::Collider& other) override;
    virtual void Reached(LevelsArcade&) {}
};
