#pragma once
// Rim paint of the car through its rim painters; factory values recorded
// at each Initialize from the shared rim materials and put back by Restore.

#include "Upgrades/Managers/VEKO_PaintedPartManager.h"
#include "Upgrades/VEKO_VehicleUpgrade_Rim.h"

class VEKO_VehicleUpgrade_RimManager : public VEKO_PaintedPartManager {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_RimManager)
public:
    Slot slot() const override { return Slot::Rim; }
    void Initialize() override;
    void Restore() override { RestoreFactoryPaints(); }
    void GetAllRims();
    // False, and nothing changed, on a car without rim painters.
    bool PaintRims(const platform::Color& color, float metallic, float smoothness);
    bool PaintRimsWithoutSave(const platform::Color& color, float metallic, float smoothness);
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override;

    std::vector<platform::Ref<VEKO_VehicleUpgrade_Rim>> rims;

protected:
    std::vector<VEKO_VehicleUpgrade_Painter*> Painters() const override;
};
