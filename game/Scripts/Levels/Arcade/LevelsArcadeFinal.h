#pragma once
// Trigger of the level's finish: completes it, once, when a collider on one of
// `vehicleLayer`'s layers enters.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>

namespace platform {
class Collider;
}

class LevelsArcade;

class LevelsArcadeFinal : public platform::Component {
    PLATFORM_COMPONENT(LevelsArcadeFinal)
public:
    uint32_t vehicleLayer = 0; // layer mask of what counts as the car
    platform::Ref<LevelsArcade> levelsArcade;
    bool triggered = false;

protected:
    void onCreate() override;
    void onTriggerEnter(platform::Collider& other) override;
};
