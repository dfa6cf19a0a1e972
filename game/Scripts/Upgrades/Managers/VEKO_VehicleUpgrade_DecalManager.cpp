/*
 * Shows decal materials on four body slots and keeps, for each, its index in decals. Slots() and
 * Indices() list the slots in the same order, so one location number picks both the object and its
 * stored index. Initialize reads the indices from the loadout and dresses the slots;
 * UpgradeWithoutSave turns a material back into an index, and CopyToLoadout writes all four
 * indices out together.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_DecalManager.h"

#include "Upgrades/Managers/VEKO_PartSwitch.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

std::array<VEKO_VehicleUpgrade_Decal*, 4> VEKO_VehicleUpgrade_DecalManager::Slots() const {
    return {decalFront.get(), decalBack.get(), decalLeft.get(), decalRight.get()};
}

// Pointers to the members, so that loops can change the indices in place. The order must match
// Slots(), or a decal would be recorded under another slot.
std::array<int*, 4> VEKO_VehicleUpgrade_DecalManager::Indices() {
    return {&index_decalFront, &index_decalBack, &index_decalLeft, &index_decalRight};
}

void VEKO_VehicleUpgrade_DecalManager::Initialize() {
    if (const VEKO_CustomizationLoadout* l = Loadout()) {
        index_decalFront = l->decalIndexFront;
        index_decalBack = l->decalIndexBack;
        index_decalLeft = l->decalIndexLeft;
        index_decalRight = l->decalIndexRight;
    }
    // Everything is hidden first, so a slot whose index is -1 does not go on showing an earlier
    // decal.
    SetAllShown(false);
    if (decals.empty()) return;
    const auto slots = Slots();
    const auto indices = Indices();
    for (size_t i = 0; i < slots.size(); ++i) {
        int& index = *indices[i];
        if (index == -1) continue;
        if (index < 0 || index >= static_cast<int>(decals.size())) {
            platform::Log::warning("The stored decal " + std::to_string(index) + " of slot " + std::to_string(i) +
                                   " is beyond the car's " + std::to_string(decals.size()) + " decals; the slot stays empty");
            // Dropping the bad index also keeps CopyToLoadout from writing it out again.
            index = -1;
            continue;
        }
        // A missing slot object keeps its valid index, so the stored choice survives the next
        // save.
        if (!slots[i]) continue;
        slots[i]->object().setActive(true);
        slots[i]->SetDecal(decals[static_cast<size_t>(index)]);
    }
}

void VEKO_VehicleUpgrade_DecalManager::UpgradeWithoutSave(int location, platform::Material* material) {
    // A location such as 4 changes no slot, though Upgrade still refreshes and saves afterwards.
    if (location < 0 || location > 3) return;
    VEKO_VehicleUpgrade_Decal* slot = Slots()[static_cast<size_t>(location)];
    *Indices()[static_cast<size_t>(location)] = FindMaterialIndex(material);
    if (!slot) return;
    slot->object().setActive(true);
    slot->SetDecal(material);
}

void VEKO_VehicleUpgrade_DecalManager::Upgrade(int location, platform::Material* material) {
    UpgradeWithoutSave(location, material);
    RefreshAndAutoSave();
}

// With a material held at positions 1 and 3, the answer is 3. For a material outside decals
// UpgradeWithoutSave records -1 yet still shows it, so that decal is gone after the next
// Initialize from a saved loadout.
int VEKO_VehicleUpgrade_DecalManager::FindMaterialIndex(const platform::Material* material) const {
    return VEKO_PartSwitch::LastIndexOf(decals, material);
}

void VEKO_VehicleUpgrade_DecalManager::Restore() {
    for (VEKO_VehicleUpgrade_Decal* slot : Slots())
        if (slot && decal_Null) slot->SetDecal(decal_Null);
    SetAllShown(false);
    // A later Upgrade of one slot stores all four: the emptied ones must not come back.
    for (int* index : Indices()) *index = -1;
}

void VEKO_VehicleUpgrade_DecalManager::SetAllShown(bool shown) {
    for (VEKO_VehicleUpgrade_Decal* slot : Slots())
        if (slot) slot->object().setActive(shown);
}

void VEKO_VehicleUpgrade_DecalManager::CopyToLoadout(VEKO_CustomizationLoadout& l) const {
    l.decalIndexFront = index_decalFront;
    l.decalIndexBack = index_decalBack;
    l.decalIndexLeft = index_decalLeft;
    l.decalIndexRight = index_decalRight;
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_DecalManager, VEKO_UpgradeComponent) {
    t.field("decalFront", &VEKO_VehicleUpgrade_DecalManager::decalFront);
    t.field("decalBack", &VEKO_VehicleUpgrade_DecalManager::decalBack);
    t.field("decalLeft", &VEKO_VehicleUpgrade_DecalManager::decalLeft);
    t.field("decalRight", &VEKO_VehicleUpgrade_DecalManager::decalRight);
    t.field("decals", &VEKO_VehicleUpgrade_DecalManager::decals);
    t.field("decal_Null", &VEKO_VehicleUpgrade_DecalManager::decal_Null);
}
