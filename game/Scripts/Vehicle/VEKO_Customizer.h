#pragma once
// The car's customiser: owns its loadout record, stores it as JSON text
// under saveFileName (the car's clean name), and applies it by initialising
// every upgrade manager below it in the managers' fixed slot order. Runs
// after the other car modules (priority 10).

#include "Base/VEKO_Component.h"
#include "Base/VEKO_UpgradeComponent.h"
#include "Customization/VEKO_CustomizationLoadout.h"

#include "platform/base/Ref.h"

#include <array>
#include <memory>
#include <string>

class VEKO_Customizer : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Customizer)
public:
    enum class InitializeMethod { Awake, OnEnable, Start, DelayedWithFixedUpdate };

    int executionPriority() const override { return 10; }
    // Reset on enabling or disabling: the loadout stays.
    void Reload() {}

    // Replaces the loadout by the stored one; keeps it when the key is
    // missing or its text is unreadable (logged).
    void Load();
    // Applies the loadout through every present manager.
    void Initialize();
    using VEKO_Component::Initialize; // the car's, beside it
    VEKO_CustomizationLoadout& GetLoadout();
    // Writes the loadout under saveFileName (not flushed); a remote copy
    // never writes.
    void Save();
    // Drops the stored loadout and puts every manager back.
    void Delete();
    void HideAll();
    void ShowAll();

    // First manager of that slot below the customiser, inactive ones included; cached.
    VEKO_UpgradeComponent* Manager(VEKO_UpgradeComponent::Slot slot);

    // The clean name of a car object: its name without any "(Clone)".
    static std::string CleanName(const std::string& objectName);

    std::string saveFileName;
    bool autoInitialize = true; // kept for authored data; not read
    bool autoLoadLoadout = true;
    bool autoSave = true;
    InitializeMethod initializeMethod = InitializeMethod::Start;
    // Another player's car mirrored here: it shares the save name of our own
    // copy of that template, so it must never write or delete the record.
    bool isRemoteCopy = false;

private:
    void OnCreate() override;
    void OnEnabled() override;
    void OnStart() override;
    platform::Routine InitializeAfterPhysicsStep();
    void ForEachManager(void (VEKO_UpgradeComponent::*call)());

    std::unique_ptr<VEKO_CustomizationLoadout> loadout = std::make_unique<VEKO_CustomizationLoadout>();
    std::array<platform::Ref<VEKO_UpgradeComponent>, static_cast<size_t>(VEKO_UpgradeComponent::Slot::Count)>
        managers;
    std::array<bool, static_cast<size_t>(VEKO_UpgradeComponent::Slot::Count)> managersLooked{};
};
