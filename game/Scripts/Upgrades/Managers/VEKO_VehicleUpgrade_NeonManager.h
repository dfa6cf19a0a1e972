#pragma once
// The underglow: one neon item given a material of neons (index, -1 none).

#include "Base/VEKO_UpgradeComponent.h"
#include "Upgrades/VEKO_VehicleUpgrade_Neon.h"

#include "platform/render/Material.h"

#include <vector>

class VEKO_VehicleUpgrade_NeonManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_NeonManager)
public:
    Slot slot() const override { return Slot::Neon; }
    void Reload() {}
    // The neon item below the manager; a "Neon" child is made when there is none.
    VEKO_VehicleUpgrade_Neon* Neon();
    // A stored index outside neons shows none (logged).
    void Initialize() override;
    void Restore() override;
    void Upgrade(platform::Material* material);
    void UpgradeWithoutSave(platform::Material* material);
    int FindMaterialIndex(const platform::Material* material) const;
    void SetAllShown(bool shown) override;
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override { loadout.neonIndex = index; }

    platform::Ref<VEKO_VehicleUpgrade_Neon> _neon;
    int index = -1;
    std::vector<platform::Material*> neons;
    platform::Material* neon_Null = nullptr;
};
