#pragma once
// Brake torque of every axle, from the front axle's authored value (N·m); level 5 gives 1.2 ×.

#include "Upgrades/VEKO_VehicleUpgrade_Stat.h"

class VEKO_VehicleUpgrade_Brake : public VEKO_VehicleUpgrade_Stat {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Brake)
public:
    VEKO_VehicleUpgrade_Brake() { efficiency = 1.2f; }
    int BrakeLevel() const { return level; }

protected:
    bool HasTarget() override;
    float ReadAuthored() override;
    void Write(float value) override;
    void WriteRestored(float value) override;
    const char* MissingMessage() const override;
};
