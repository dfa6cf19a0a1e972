#pragma once
// The countdown destination's trigger: a collider on one of `vehicleLayer`'s
// layers entering it ends the level as an arrival.

#include "platform/core/Component.h"

#include <cstdint>

namespace platform {
class Collider;
}

class CountdownFinish : public platform::Component {
    PLATFORM_COMPONENT(CountdownFinish)
public:
    uint32_t vehicleLayer = 0; // layer mask of what counts as the car

protected:
    void onTriggerEnter(platform::Collider& other) override;
};
