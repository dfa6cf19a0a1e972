#pragma once
// Debugging panel: the player car's per-wheel and drivetrain values as text,
// every frame. Wheel rows are filled in the car's wheel order; a car with
// more wheels than rows shows the first ones, one with fewer leaves the
// remaining rows as they were.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/ui/Text.h"

#include <vector>

class VEKO_CarController;

class VEKO_Telemetry : public platform::Component {
    PLATFORM_COMPONENT(VEKO_Telemetry)
public:
    struct WheelInfo {
        platform::Ref<platform::ui::Text> wheelName, RPM_Wheel, Torque_Wheel, Brake_Wheel, Force_Wheel,
            Angle_Wheel, Sideways_Wheel, Forward_Wheel, GroundHit_Wheel;
    };

    platform::Ref<VEKO_CarController> carController; // the player car, re-read every frame
    std::vector<WheelInfo> wheelInfos;
    platform::Ref<platform::ui::Text> ABS, ESP, TCS, wheelSpeed, physicalSpeed, engineRPM, gear, finalTorque,
        controllable, throttle_P, steer_P, brake_P, handbrake_P, clutch_P, throttle_V, steer_V, brake_V,
        handbrake_V, clutch_V;

    // One frame's update; nothing without a player car.
    void Refresh();

protected:
    void onFrame() override { Refresh(); }
};
