/*
 * Loads, applies, saves and deletes the car's customisation loadout through the key-value store.
 * OnCreate loads the record before any life-cycle step applies it, and initializeMethod picks the
 * step that does. Managers are looked up on demand by Manager, and ForEachManager calls one method
 * on each that is present.
 */
#include "Vehicle/VEKO_Customizer.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"

using Slot = VEKO_UpgradeComponent::Slot;

void VEKO_Customizer::Load() {
    platform::KeyValueStore& store = platform::KeyValueStore::current();
    if (!store.hasKey(saveFileName)) return;
    std::optional<VEKO_CustomizationLoadout> parsed = VEKO_CustomizationLoadout::FromJson(store.getString(saveFileName));
    if (!parsed) {
        platform::Log::error("The stored loadout of " + saveFileName + " is unreadable; the car keeps its loadout");
        return;
    }
    loadout = std::make_unique<VEKO_CustomizationLoadout>(*parsed);
}

VEKO_CustomizationLoadout& VEKO_Customizer::GetLoadout() {
    // Load and Delete replace this object, so a reference returned from here must not be kept
    // across either call.
    if (!loadout) loadout = std::make_unique<VEKO_CustomizationLoadout>();
    return *loadout;
}

void VEKO_Customizer::Initialize() {
    GetLoadout();
    ForEachManager(&VEKO_UpgradeComponent::Initialize);
}

void VEKO_Customizer::Save() {
    platform::KeyValueStore::current().setString(saveFileName, GetLoadout().ToJson());
}

void VEKO_Customizer::Delete() {
    platform::KeyValueStore& store = platform::KeyValueStore::current();
    if (store.hasKey(saveFileName)) store.deleteKey(saveFileName);
    // Replaced before the managers restore, so GetLoadout already returns the fresh record while
    // they do.
    loadout = std::make_unique<VEKO_CustomizationLoadout>();
    ForEachManager(&VEKO_UpgradeComponent::Restore);
}

void VEKO_Customizer::HideAll() {
    // Slots outside this list keep their visibility.
    for (Slot s : {Slot::Spoiler, Slot::Siren, Slot::Decal, Slot::Neon})
        if (VEKO_UpgradeComponent* m = Manager(s)) m->SetAllShown(false);
}

void VEKO_Customizer::ShowAll() {
    for (Slot s : {Slot::Spoiler, Slot::Siren, Slot::Decal, Slot::Neon})
        if (VEKO_UpgradeComponent* m = Manager(s)) m->SetAllShown(true);
}

VEKO_UpgradeComponent* VEKO_Customizer::Manager(Slot slot) {
    const auto i = static_cast<size_t>(slot);
    if (i >= managers.size()) return nullptr;
    // Each slot is searched once. managersLooked also remembers a search that found nothing, so an
    // absent manager does not cost a walk through the hierarchy on each call; one added after that
    // search is not picked up.
    if (managers[i].missing() && !managersLooked[i]) {
        managersLooked[i] = true;
        for (VEKO_UpgradeComponent* m : object().getComponentsInChildren<VEKO_UpgradeComponent>(true))
            if (m->slot() == slot) {
                managers[i] = m;
                break;
            }
    }
    return managers[i].get();
}

void VEKO_Customizer::ForEachManager(void (VEKO_UpgradeComponent::*call)()) {
    // Relies on the Slot values running from 0 to Count - 1 without gaps.
    for (size_t i = 0; i < managers.size(); ++i)
        if (VEKO_UpgradeComponent* m = Manager(static_cast<Slot>(i))) (m->*call)();
}

std::string VEKO_Customizer::CleanName(const std::string& objectName) {
    static constexpr std::string_view kClone = "(Clone)";
    std::string name = objectName;
    // Searches from the start after each removal, so "Car(Clone)(Clone)" becomes "Car".
    for (size_t at = name.find(kClone); at != std::string::npos; at = name.find(kClone)) name.erase(at, kClone.size());
    return name;
}

void VEKO_Customizer::OnCreate() {
    VEKO_Component::OnCreate();
    if (autoLoadLoadout) Load();
    if (initializeMethod == InitializeMethod::Awake) Initialize();
}

void VEKO_Customizer::OnEnabled() {
    // The base class handles the event first, as in the other life-cycle methods here.
    VEKO_Component::OnEnabled();
    // With this method the loadout is applied again on each enabling, not just the first.
    if (initializeMethod == InitializeMethod::OnEnable) Initialize();
}

void VEKO_Customizer::OnStart() {
    VEKO_Component::OnStart();
    if (initializeMethod == InitializeMethod::Start) Initialize();
    if (initializeMethod == InitializeMethod::DelayedWithFixedUpdate) startRoutine(InitializeAfterPhysicsStep());
}

platform::Routine VEKO_Customizer::InitializeAfterPhysicsStep() {
    co_await platform::NextPhysicsStep{};
    Initialize();
}

PLATFORM_REGISTER_ENUM(VEKO_Customizer::InitializeMethod, "Awake", "OnEnable", "Start", "DelayedWithFixedUpdate");
PLATFORM_REGISTER_COMPONENT(VEKO_Customizer, VEKO_Component) {
    t.field("saveFileName", &VEKO_Customizer::saveFileName);
    t.field("autoInitialize", &VEKO_Customizer::autoInitialize);
    t.field("autoLoadLoadout", &VEKO_Customizer::autoLoadLoadout);
    t.field("autoSave", &VEKO_Customizer::autoSave);
    t.field("initializeMethod", &VEKO_Customizer::initializeMethod);
}
