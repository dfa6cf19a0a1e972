/*
 * Switches between the car's spoilers with spoilerIndex as the current choice and keeps their
 * colour in step with the body. Colour arrives in two ways: Show takes it from the loadout when a
 * spoiler is picked, and Paint receives it from outside, for instance when the body is repainted
 * or previewed.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SpoilerManager.h"

#include "Upgrades/Managers/VEKO_PartSwitch.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

using Record = VEKO_CustomizationLoadout;

void VEKO_VehicleUpgrade_SpoilerManager::Show(int index) {
    // ShowOnly returns the spoiler now on show; null means there is nothing to paint.
    VEKO_VehicleUpgrade_Spoiler* spoiler = VEKO_PartSwitch::ShowOnly(spoilers, index);
    if (!spoiler) return;
    const Record* l = Loadout();
    // The colour is the stored one, not a previewed one. A car with unpainted bodywork, or a
    // spoiler without a bodyRenderer, keeps the authored look.
    if (l && !Record::IsUnpainted(l->paint) && spoiler->bodyRenderer) spoiler->UpdatePaint(l->paint);
}

void VEKO_VehicleUpgrade_SpoilerManager::Initialize() {
    if (spoilers.empty()) return;
    const Record* l = Loadout();
    spoilerIndex = l ? l->spoiler : -1;
    // The signed comparison lets -1 through as the valid choice of no spoiler. With 3 spoilers, a
    // stored 3 is already one too many and becomes -1.
    if (spoilerIndex >= static_cast<int>(spoilers.size())) {
        platform::Log::warning("The stored spoiler " + std::to_string(spoilerIndex) + " is beyond the car's " +
                               std::to_string(spoilers.size()) + " spoilers; none is shown");
        spoilerIndex = -1;
    }
    Show(spoilerIndex);
}

void VEKO_VehicleUpgrade_SpoilerManager::UpgradeWithoutSave(int index) {
    if (spoilers.empty()) return;
    spoilerIndex = index;
    Show(index);
}

void VEKO_VehicleUpgrade_SpoilerManager::Upgrade(int index) {
    if (spoilers.empty()) return;
    UpgradeWithoutSave(index);
    RefreshAndAutoSave();
}

void VEKO_VehicleUpgrade_SpoilerManager::Paint(const platform::Color& color) {
    if (spoilers.empty() || spoilerIndex == -1) return;
    // Hidden spoilers are painted along with the shown one, so the list shares one colour
    // whichever is picked next.
    for (const auto& spoiler : spoilers)
        if (VEKO_VehicleUpgrade_Spoiler* s = spoiler.get()) s->UpdatePaint(color);
}

// Only the current choice and the visibility are reset; nothing is saved here.
void VEKO_VehicleUpgrade_SpoilerManager::Restore() {
    spoilerIndex = -1;
    SetAllShown(false);
}

void VEKO_VehicleUpgrade_SpoilerManager::SetAllShown(bool shown) { VEKO_PartSwitch::SetAllShown(spoilers, shown); }

void VEKO_VehicleUpgrade_SpoilerManager::GetAllSpoilers() {
    spoilers.clear();
    for (auto* s : object().getComponentsInChildren<VEKO_VehicleUpgrade_Spoiler>(true)) spoilers.emplace_back(s);
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_SpoilerManager, VEKO_UpgradeComponent) {
    t.field("spoilers", &VEKO_VehicleUpgrade_SpoilerManager::spoilers);
    t.field("spoilerIndex", &VEKO_VehicleUpgrade_SpoilerManager::spoilerIndex);
    t.field("paintSpoilers", &VEKO_VehicleUpgrade_SpoilerManager::paintSpoilers);
}
