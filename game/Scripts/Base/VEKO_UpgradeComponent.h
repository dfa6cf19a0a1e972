#pragma once
// Base of the upgrade managers below a car's customiser. A manager applies
// its part of the loadout (Initialize), puts the car's authored look back
// (Restore) and copies its state into the loadout (Refresh); it never writes
// the store itself, only asks the customiser to Save.

#include "Base/VEKO_Component.h"
#include "Customization/VEKO_CustomizationLoadout.h"
#include "Interface/IVEKO_UpgradeComponent.h"

class VEKO_Customizer;

// Routes the upgrade-side initialisation past the module's sealed one.
class VEKO_UpgradeInitializer : public IVEKO_UpgradeComponent {
public:
    void Initialize(VEKO_CarController* connectedCarController) final { InitializeUpgrade(connectedCarController); }

protected:
    virtual void InitializeUpgrade(VEKO_CarController* connectedCarController) = 0;
};

class VEKO_UpgradeComponent : public VEKO_Component, public VEKO_UpgradeInitializer, public IVEKO_LoadoutSource {
    PLATFORM_COMPONENT(VEKO_UpgradeComponent)
public:
    // The customiser applies and restores the managers in this order.
    enum class Slot { Paint, Rim, Odometer, Wheel, Upgrade, Spoiler, Siren, Customization, Decal, Neon, Count };

    virtual Slot slot() const = 0;
    // The car's Initialize(car) of both bases stays visible beside this one.
    using VEKO_Component::Initialize;
    using VEKO_UpgradeInitializer::Initialize;
    // Applies this manager's part of the loadout.
    virtual void Initialize() = 0;
    // Back to what the car showed before any loadout.
    virtual void Restore() = 0;
    // Spoilers, light bars, decals and neon show or hide all their parts.
    virtual void SetAllShown(bool /*shown*/) {}
    void CopyToLoadout(VEKO_CustomizationLoadout& /*loadout*/) const override {}

    // The customiser's loadout; none (logged) on a car without a customiser.
    VEKO_CustomizationLoadout* Loadout();
    void Save();
    void Load();
    void Refresh(const platform::Component* component);
    // Refresh with this manager, then Save when the customiser's autoSave is set.
    void RefreshAndAutoSave();
    VEKO_Customizer* Customizer() { return FindCustomizer(); }

protected:
    void InitializeUpgrade(VEKO_CarController* connectedCarController) override {
        VEKO_Component::Initialize(connectedCarController);
    }

private:
    VEKO_Customizer* FindCustomizer();
};
