#pragma once
// Options-panel dropdown of the player car's transmission: 0 Automatic,
// 1 Automatic with D/N/R/P, 2 Manual. Shows the car's transmission without
// calling its own handler; follows car changes.

#include "Base/VEKO_UIComponent.h"

#include "platform/base/Ref.h"

class VEKO_CarController;

class VEKO_UI_SetGearbox : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_SetGearbox)
public:
    platform::Ref<VEKO_CarController> currentCarController;

    void GetGearbox(int index); // the dropdown's handler
    void SwitchAutomatic();
    void SwitchDNRP();
    void SwitchManual();
    void Refresh();

protected:
    void onCreate() override;
    void onEnable() override { Refresh(); }
    void onDestroy() override;
};
