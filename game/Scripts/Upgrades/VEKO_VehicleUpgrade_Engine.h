/*
 * Supplies the base stat upgrade with an engine target through its overrides, and sets the base's
 * efficiency in the constructor.
 */
#pragma once
// Engine torque: level 5 gives 1.15 × the authored peak torque (N·m).

#include "Upgrades/VEKO_VehicleUpgrade_Stat.h"

class VEKO_VehicleUpgrade_Engine : public VEKO_VehicleUpgrade_Stat {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Engine)
public:
    VEKO_VehicleUpgrade_Engine() { efficiency = 1.15f; }
    int EngineLevel() const { return level; }

protected:
    bool HasTarget() override;
    float ReadAuthored() override;
    void Write(float value) override;
    const char* MissingMessage() const override;
};
