#pragma once
// Top speed (km/h); level 5 gives 1.1 ×, and the engine recomputes the final drive.

#include "Upgrades/VEKO_VehicleUpgrade_Stat.h"

class VEKO_VehicleUpgrade_Speed : public VEKO_VehicleUpgrade_Stat {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Speed)
public:
    VEKO_VehicleUpgrade_Speed() { efficiency = 1.1f; }
    int SpeedLevel() const { return level; }

protected:
    bool HasTarget() override;
    float ReadAuthored() override;
    void Write(float value) override;
    const char* MissingMessage() const override;
};
