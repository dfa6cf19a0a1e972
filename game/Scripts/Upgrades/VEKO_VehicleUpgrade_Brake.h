#pragma once
// Brake torque (N·m); level 5 gives 1.2 × the authored value. Each axle is
// raised from its own authored torque, so a car keeps its front-to-rear
// brake balance at every level; the front axle's value is the one shown.

#include "Upgrades/VEKO_VehicleUpgrade_Stat.h"

#include <vector>

class VEKO_Axle;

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

private:
    // Each axle's authored torque, captured with the front axle's.
    std::vector<std::pair<platform::Ref<VEKO_Axle>, float>> authored;
};
