#pragma once
// Decals on four body slots (0 front, 1 back, 2 left, 3 right), each an
// index into decals (-1 none).

#include "Base/VEKO_UpgradeComponent.h"
#include "Upgrades/VEKO_VehicleUpgrade_Decal.h"

#include "platform/render/Material.h"

#include <array>
#include <vector>

class VEKO_VehicleUpgrade_DecalManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_DecalManager)
public:
    Slot slot() const override { return Slot::Decal; }
    void Reload() {}
    // A stored index outside decals leaves that slot empty (logged).
    void Initialize() override;
    // Empties and hides the four slots and forgets their indices.
    void Restore() override;
    void Upgrade(int location, platform::Material* material);
    void UpgradeWithoutSave(int location, platform::Material* material);
    // Last index of decals holding material; -1 when none does.
    int FindMaterialIndex(const platform::Material* material) const;
    void SetAllShown(bool shown) override;
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override;

    platform::Ref<VEKO_VehicleUpgrade_Decal> decalFront, decalBack, decalLeft, decalRight;
    int index_decalFront = -1, index_decalBack = -1, index_decalLeft = -1, index_decalRight = -1;
    std::vector<platform::Material*> decals;
    platform::Material* decal_Null = nullptr;

private:
    std::array<VEKO_VehicleUpgrade_Decal*, 4> Slots() const;
    std::array<int*, 4> Indices();
};
