#pragma once
// Shows at most one of the car's spoilers (spoilerIndex, -1 none) and paints
// it with the body colour stored in the loadout.

#include "Base/VEKO_UpgradeComponent.h"
#include "Upgrades/VEKO_VehicleUpgrade_Spoiler.h"

#include "platform/math/Color.h"

#include <vector>

class VEKO_VehicleUpgrade_SpoilerManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_SpoilerManager)
public:
    Slot slot() const override { return Slot::Spoiler; }
    void Reload() {}
    // A stored index beyond the list shows none (logged).
    void Initialize() override;
    void Restore() override;
    void Upgrade(int index);
    void UpgradeWithoutSave(int index);
    // Paints every spoiler item; nothing while none is shown.
    void Paint(const platform::Color& color);
    void SetAllShown(bool shown) override;
    void GetAllSpoilers();
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override { loadout.spoiler = spoilerIndex; }

    std::vector<platform::Ref<VEKO_VehicleUpgrade_Spoiler>> spoilers;
    int spoilerIndex = -1;
    bool paintSpoilers = true; // kept for authored data; not read

private:
    void Show(int index);
};
