#pragma once
// Traction help of the stability module; level 5 gives 1.2 × the authored strength.

#include "Upgrades/VEKO_VehicleUpgrade_Stat.h"

class VEKO_VehicleUpgrade_Handling : public VEKO_VehicleUpgrade_Stat {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Handling)
public:
    VEKO_VehicleUpgrade_Handling() { efficiency = 1.2f; }
    int HandlingLevel() const { return level; }

protected:
    bool HasTarget() override;
    float ReadAuthored() override;
    void Write(float value) override;
    const char* MissingMessage() const override;
};
