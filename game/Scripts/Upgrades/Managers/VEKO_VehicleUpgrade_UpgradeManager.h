#pragma once
// The four performance items of the car (engine, brake, handling, speed):
// applies their stored levels and raises one level at a time.

#include "Base/VEKO_UpgradeComponent.h"
#include "Upgrades/VEKO_VehicleUpgrade_Brake.h"
#include "Upgrades/VEKO_VehicleUpgrade_Engine.h"
#include "Upgrades/VEKO_VehicleUpgrade_Handling.h"
#include "Upgrades/VEKO_VehicleUpgrade_Speed.h"

class VEKO_VehicleUpgrade_UpgradeManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_UpgradeManager)
public:
    Slot slot() const override { return Slot::Upgrade; }
    void Reload() {}
    // The item below the manager; a child "Engine" (...) is made when there is none.
    VEKO_VehicleUpgrade_Engine* Engine();
    VEKO_VehicleUpgrade_Brake* Brake();
    VEKO_VehicleUpgrade_Handling* Handling();
    VEKO_VehicleUpgrade_Speed* Speed();
    int EngineLevel() const { return engine ? engine->EngineLevel() : 0; }
    int BrakeLevel() const { return brake ? brake->BrakeLevel() : 0; }
    int HandlingLevel() const { return handling ? handling->HandlingLevel() : 0; }
    int SpeedLevel() const { return speed ? speed->SpeedLevel() : 0; }

    void Initialize() override;
    void Restore() override;
    // One level up, applied and saved; nothing at level 5.
    void UpgradeEngine() { Raise(Engine()); }
    void UpgradeBrake() { Raise(Brake()); }
    void UpgradeHandling() { Raise(Handling()); }
    void UpgradeSpeed() { Raise(Speed()); }
    // Level 0..4 applied without touching the loadout.
    void UpgradeEngineWithoutSave(int level) { SetWithoutSave(Engine(), level); }
    void UpgradeBrakeWithoutSave(int level) { SetWithoutSave(Brake(), level); }
    void UpgradeHandlingWithoutSave(int level) { SetWithoutSave(Handling(), level); }
    void UpgradeSpeedWithoutSave(int level) { SetWithoutSave(Speed(), level); }
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override;

    platform::Ref<VEKO_VehicleUpgrade_Engine> engine;
    platform::Ref<VEKO_VehicleUpgrade_Brake> brake;
    platform::Ref<VEKO_VehicleUpgrade_Handling> handling;
    platform::Ref<VEKO_VehicleUpgrade_Speed> speed;

private:
    template <class T>
    T* Item(platform::Ref<T>& slot, const char* name);
    void Raise(VEKO_VehicleUpgrade_Stat* item);
    void SetWithoutSave(VEKO_VehicleUpgrade_Stat* item, int level);
};
