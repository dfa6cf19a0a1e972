/*
 * Looks after four performance items that share the base VEKO_VehicleUpgrade_Stat, so levels can
 * be set, raised and restored by the same code. The accessors find or create an item through Item,
 * and Initialize, Raise and SetWithoutSave set a level first and then let the item apply it.
 * Restore and CopyToLoadout work only with items already held.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_UpgradeManager.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

// Resolves in three steps: the reference already held, then a component below this object, then a
// new child carrying one. The result is stored in slot, so later calls return the same item while
// it exists. The template is private and used only in this file, which is why its body can stay
// here.
template <class T>
T* VEKO_VehicleUpgrade_UpgradeManager::Item(platform::Ref<T>& slot, const char* name) {
    if (slot.missing()) slot = object().getComponentInChildren<T>(true);
    if (slot.missing()) {
        platform::Object* holder = platform::Runtime::current().createObject(name);
        holder->setParent(&object(), false);
        holder->setLocalPosition(platform::Vec3());
        holder->setLocalRotation(platform::Quat::identity());
        slot = holder->addComponent<T>();
    }
    return slot.get();
}

VEKO_VehicleUpgrade_Engine* VEKO_VehicleUpgrade_UpgradeManager::Engine() { return Item(engine, "Engine"); }
VEKO_VehicleUpgrade_Brake* VEKO_VehicleUpgrade_UpgradeManager::Brake() { return Item(brake, "Brake"); }
VEKO_VehicleUpgrade_Handling* VEKO_VehicleUpgrade_UpgradeManager::Handling() { return Item(handling, "Handling"); }
VEKO_VehicleUpgrade_Speed* VEKO_VehicleUpgrade_UpgradeManager::Speed() { return Item(speed, "Speed"); }

void VEKO_VehicleUpgrade_UpgradeManager::Initialize() {
    const VEKO_CustomizationLoadout* l = Loadout();
    // The accessors create absent items, so after this the car has its items even without a
    // loadout, at level 0.
    const std::pair<VEKO_VehicleUpgrade_Stat*, int> items[] = {{Engine(), l ? l->engineLevel : 0},
                                                               {Brake(), l ? l->brakeLevel : 0},
                                                               {Handling(), l ? l->handlingLevel : 0},
                                                               {Speed(), l ? l->speedLevel : 0}};
    for (const auto& [item, level] : items) {
        if (!item) continue;
        // The level goes in before Initialize so that the item starts from the stored level.
        item->SetLevel(level);
        item->Initialize();
    }
}

void VEKO_VehicleUpgrade_UpgradeManager::Raise(VEKO_VehicleUpgrade_Stat* item) {
    // The limit itself is excluded: with a maximum of 5, an item at 4 goes to 5, while one at 5
    // stays put and no save is made.
    if (!item || item->Level() >= VEKO_VehicleUpgrade_Stat::kMaxLevel) return;
    item->SetLevel(item->Level() + 1);
    item->UpdateStats();
    RefreshAndAutoSave();
}

void VEKO_VehicleUpgrade_UpgradeManager::SetWithoutSave(VEKO_VehicleUpgrade_Stat* item, int level) {
    // Levels from kMaxLevel up are ignored, and the item keeps the level it had.
    if (!item || level >= VEKO_VehicleUpgrade_Stat::kMaxLevel) return;
    item->SetLevel(level);
    item->UpdateStats();
}

void VEKO_VehicleUpgrade_UpgradeManager::Restore() {
    // The references are read directly instead of through Engine() and its siblings, which would
    // create absent items just to reset them. The casts give the braced list the single element
    // type it needs.
    for (VEKO_VehicleUpgrade_Stat* item : {static_cast<VEKO_VehicleUpgrade_Stat*>(engine.get()),
                                           static_cast<VEKO_VehicleUpgrade_Stat*>(brake.get()),
                                           static_cast<VEKO_VehicleUpgrade_Stat*>(handling.get()),
                                           static_cast<VEKO_VehicleUpgrade_Stat*>(speed.get())})
        if (item) item->Restore();
}

void VEKO_VehicleUpgrade_UpgradeManager::CopyToLoadout(VEKO_CustomizationLoadout& l) const {
    // The level getters give 0 for an absent item, so 0 is what the loadout receives for it.
    l.engineLevel = EngineLevel();
    l.brakeLevel = BrakeLevel();
    l.handlingLevel = HandlingLevel();
    l.speedLevel = SpeedLevel();
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_UpgradeManager, VEKO_UpgradeComponent) {
    t.field("engine", &VEKO_VehicleUpgrade_UpgradeManager::engine);
    t.field("brake", &VEKO_VehicleUpgrade_UpgradeManager::brake);
    t.field("handling", &VEKO_VehicleUpgrade_UpgradeManager::handling);
    t.field("speed", &VEKO_VehicleUpgrade_UpgradeManager::speed);
}
