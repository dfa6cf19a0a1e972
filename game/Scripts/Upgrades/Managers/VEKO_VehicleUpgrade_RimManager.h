#pragma once
// Rim paint of the car through its rim painters; factory values recorded
// at each Initialize from the shared rim materials and put back by Restore.

#include "Base/VEKO_UpgradeComponent.h"
#include "Upgrades/VEKO_VehicleUpgrade_Rim.h"

#include "platform/math/Color.h"

#include <vector>

class VEKO_VehicleUpgrade_RimManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_RimManager)
public:
    Slot slot() const override { return Slot::Rim; }
    void Reload() {}
    void Initialize() override;
    void Restore() override;
    void GetAllRims();
    // False, and nothing changed, on a car without rim painters.
    bool PaintRims(const platform::Color& color, float metallic, float smoothness);
    bool PaintRimsWithoutSave(const platform::Color& color, float metallic, float smoothness);
    bool FactoryPaint(platform::Color& color, float& metallic, float& smoothness) const;
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override;

    std::vector<platform::Ref<VEKO_VehicleUpgrade_Rim>> rims;
    platform::Color color{1, 1, 1, 1};
    float metallic = 0.0f;
    float smoothness = 0.0f;
    std::vector<platform::Color> defaultColors;
    std::vector<float> defaultMetallic;
    std::vector<float> defaultSmoothness;
};
