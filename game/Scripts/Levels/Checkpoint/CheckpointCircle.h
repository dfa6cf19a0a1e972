#pragma once
// A course circle's trigger: reports the car (a collider on one of
// `vehicleLayer`'s layers) reaching this circle.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <cstdint>

namespace platform {
class Collider;
}

class CheckpointLevel;

class CheckpointCircle : public platform::Component {
    PLATFORM_COMPONENT(CheckpointCircle)
public:
    uint32_t vehicleLayer = 0;
    platform::Ref<CheckpointLevel> checkpointLevel;

protected:
    void onStart() override;
    void onTriggerEnter(platform::Collider& other) override;
};
