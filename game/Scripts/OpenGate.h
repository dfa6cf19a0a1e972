#pragma once
// Swing gates: every leaf turns to its open rotation once, when the first
// collider enters the trigger volume or when `OpenGateNow` is first called.
// They never close. Angles are local Euler degrees; swings run in scaled time.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

#include <vector>

namespace platform {
class Collider;
}

struct GateData {
    platform::Ref<platform::Object> gate; // the leaf
    platform::Vec3 openEuler;             // degrees, local, when open
    platform::Quat openRotation;          // from openEuler at first start
    platform::RoutineId swing = 0;        // the running swing
};

class OpenGate : public platform::Component {
    PLATFORM_COMPONENT(OpenGate)
public:
    std::vector<GateData> gates;
    float speed = 2.0f; // 1/s of swing progress (0.5 s per swing)
    bool hasOpened = false;

    void OpenGateNow();

protected:
    void onStart() override;
    void onTriggerEnter(platform::Collider& other) override;

private:
    void OpenAll();
    platform::Routine Swing(size_t index);
};
