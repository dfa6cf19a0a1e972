#pragma once
// Fits at most one light bar (sirenIndex, -1 none). The list follows the
// HUD's order: 0 police lights, 1 beacon, 2 taxi sign, 3 marker lights.

#include "Base/VEKO_UpgradeComponent.h"
#include "Upgrades/VEKO_VehicleUpgrade_Siren.h"

#include <vector>

class VEKO_VehicleUpgrade_SirenManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_SirenManager)
public:
    Slot slot() const override { return Slot::Siren; }
    void Reload() {}
    // A stored index beyond the list fits none (logged).
    void Initialize() override;
    void Restore() override;
    void Upgrade(int index);
    void UpgradeWithoutSave(int index);
    void SetAllShown(bool shown) override;
    void GetAllSirens();
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override { loadout.siren = sirenIndex; }

    std::vector<platform::Ref<VEKO_VehicleUpgrade_Siren>> sirens;
    int sirenIndex = -1;

private:
    void Show(int index);
};
