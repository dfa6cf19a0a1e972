#pragma once
// Body paint of the car through its painters. The painters' shared
// materials are never changed, so their values are the factory paint.
// Paint saves (through the customiser) and repaints a shown spoiler;
// PaintWithoutSave only shows, spoiler included.

#include "Upgrades/Managers/VEKO_PaintedPartManager.h"
#include "Upgrades/VEKO_VehicleUpgrade_Paint.h"

class VEKO_VehicleUpgrade_PaintManager : public VEKO_PaintedPartManager {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_PaintManager)
public:
    Slot slot() const override { return Slot::Paint; }
    // Re-applies a stored paint (the unpainted marker leaves the authored one).
    void Initialize() override;
    void Restore() override;
    // False, and nothing changed, on a car without painters.
    bool Paint(const platform::Color& color, float metallic, float smoothness);
    bool PaintWithoutSave(const platform::Color& color, float metallic, float smoothness);
    void GetAllPainters();
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override;

    std::vector<platform::Ref<VEKO_VehicleUpgrade_Paint>> paints;

protected:
    std::vector<VEKO_VehicleUpgrade_Painter*> Painters() const override;

private:
    void PaintSpoiler(const platform::Color& color);
};
