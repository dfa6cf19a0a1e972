#pragma once
// Base of every car module. A module finds its car among its parents,
// registers itself in the car's slot for its type, and resets its runtime
// state whenever it is enabled or disabled.
//
// Modules override OnCreate / OnStart / OnEnabled / OnDisabled and call the
// base; the engine hooks are sealed here so the order stays fixed.

#include "Interface/IVEKO_Component.h"

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

class VEKO_CarController;
class VEKO_Settings;
class VEKO_GroundMaterials;
class VEKO_ChangableWheels;
class VEKO_SceneManager;

class VEKO_Component : public platform::Component, public IVEKO_Component {
    PLATFORM_COMPONENT(VEKO_Component)
public:
    // The cached car; looked up among the parents (inactive ones included)
    // when missing, which also registers this module with it.
    VEKO_CarController* CarController();

    // Called by the car for every module at the car's creation.
    void Initialize(VEKO_CarController* connectedCarController) final;
    // Puts component into the car's slot for its type.
    void Register(VEKO_CarController* carController, VEKO_Component* component);
    // Calls the module's own reset (Reload, or ResetInputs for the input module).
    void CheckOnEnableDisable();

    // Shared runtime copies of the data assets; filled on first use.
    VEKO_Settings* VEKOSettings();
    VEKO_GroundMaterials* VEKOGroundMaterials();
    VEKO_ChangableWheels* VEKOChangableWheels();
    VEKO_SceneManager* VEKOSceneManager();

protected:
    virtual void OnCreate();
    virtual void OnStart() {}
    virtual void OnEnabled();
    virtual void OnDisabled();

    platform::Ref<VEKO_CarController> _carController;

private:
    void onCreate() final { OnCreate(); }
    void onStart() final { OnStart(); }
    void onEnable() final { OnEnabled(); }
    void onDisable() final { OnDisabled(); }

    // Shared copies owned by VEKO_RuntimeSettings.
    platform::Ref<VEKO_Settings> _VEKOSettings;
    platform::Ref<VEKO_GroundMaterials> _VEKOGroundMaterials;
    platform::Ref<VEKO_ChangableWheels> _VEKOChangableWheels;
    platform::Ref<VEKO_SceneManager> _VKOSceneManager;
};
