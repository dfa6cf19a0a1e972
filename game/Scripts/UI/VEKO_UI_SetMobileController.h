#pragma once
// Options-panel dropdown of the on-screen controller type, in the order of
// MobileController (0 TouchScreen, 1 Gyro, 2 SteeringWheel, 3 Joystick).

#include "Base/VEKO_UIComponent.h"

class VEKO_UI_SetMobileController : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_SetMobileController)
public:
    void SetMobileController(int index); // the dropdown's handler; other values ignored

protected:
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
};
