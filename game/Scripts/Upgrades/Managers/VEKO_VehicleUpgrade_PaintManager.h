#pragma once
// Body paint of the car through its painters. The painters' shared
// materials are never changed, so their values are the factory paint,
// recorded at each Initialize and put back by Restore. Paint saves (through
// the customiser) and repaints a shown spoiler; PaintWithoutSave only shows.

#include "Base/VEKO_UpgradeComponent.h"
#include "Upgrades/VEKO_VehicleUpgrade_Paint.h"

#include "platform/math/Color.h"

#include <vector>

class VEKO_VehicleUpgrade_PaintManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_PaintManager)
public:
    Slot slot() const override { return Slot::Paint; }
    void Reload() {}
    // Re-applies a stored paint (the unpainted marker leaves the authored one).
    void Initialize() override;
    void Restore() override;
    // False, and nothing changed, on a car without painters.
    bool Paint(const platform::Color& color, float metallic, float smoothness);
    bool PaintWithoutSave(const platform::Color& color, float metallic, float smoothness);
    void GetAllPainters();
    // The first painter's authored colour, metallic and smoothness; false without one.
    bool FactoryPaint(platform::Color& color, float& metallic, float& smoothness) const;
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override;

    std::vector<platform::Ref<VEKO_VehicleUpgrade_Paint>> paints;
    platform::Color color{1, 1, 1, 1};
    float metallic = 0.0f;
    float smoothness = 0.0f;
    std::vector<platform::Color> defaultColors;
    std::vector<float> defaultMetallic;
    std::vector<float> defaultSmoothness;

private:
    void PaintAll(const platform::Color& color, float metallic, float smoothness);
    void PaintSpoiler(const platform::Color& color);
};
