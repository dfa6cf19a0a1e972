#pragma once
// Opens the listed gates 0.5 s of scaled time after the level starts.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <vector>

class GateParkingTrigger : public platform::Component {
    PLATFORM_COMPONENT(GateParkingTrigger)
public:
    static constexpr float kOpenDelay = 0.5f; // s after the first start

    std::vector<platform::Ref<platform::Object>> gates; // objects carrying OpenGate

protected:
    void onStart() override;

private:
    platform::Routine OpenLater();
};
