/*
 * Turns an item's level into a car parameter through the derived class's read and write hooks.
 * Applying and restoring both check the target first, and both capture the authored value before
 * their first write could overwrite it.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Stat.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>

void VEKO_VehicleUpgrade_Stat::SetLevel(int value) {
    if (value > kMaxLevel) return;
    level = value;
}

bool VEKO_VehicleUpgrade_Stat::CheckTarget() {
    if (HasTarget()) return true;
    platform::Log::error(MissingMessage());
    setEnabled(false);
    return false;
}

void VEKO_VehicleUpgrade_Stat::UpdateStats() {
    if (!CheckTarget()) return;
    if (defaultValue <= 0.0f) defaultValue = ReadAuthored();
    const float f = std::clamp(static_cast<float>(level) / static_cast<float>(kMaxLevel), 0.0f, 1.0f);
    // Authored 200, efficiency 1.1 and level 3 give f = 0.6, so 200 + (220 − 200) × 0.6 = 212 is
    // written.
    Write(defaultValue + (defaultValue * efficiency - defaultValue) * f);
}

void VEKO_VehicleUpgrade_Stat::Restore() {
    level = 0;
    if (!CheckTarget()) return;
    if (defaultValue <= 0.0f) defaultValue = ReadAuthored();
    WriteRestored(defaultValue);
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Stat, VEKO_Component) {
    t.field("efficiency", &VEKO_VehicleUpgrade_Stat::efficiency);
}
