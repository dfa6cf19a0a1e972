#pragma once
// Collects the on-screen driving controls into five outputs each frame:
// throttle, brake, handbrake and nitrous 0..1, steer -1..1. The layout
// follows the settings' mobileController (two steer buttons, the wheel, the
// joystick, or tilt from the accelerometer in g x gyroSensitivity); the
// whole canvas follows mobileControllerEnabled. The nitrous button also
// accelerates. A control that is not set leaves its output as it was.
// The input manager copies the outputs into the shared driver record.

#include "Base/VEKO_GenericComponent.h"
#include "UI/VEKO_UIController.h"
#include "UI/VEKO_UI_Joystick.h"
#include "UI/VEKO_UI_SteeringWheelController.h"

#include "platform/core/Object.h"

class VEKO_MobileInputs : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_MobileInputs)
public:
    // The cached instance, else the first in the scene.
    static VEKO_MobileInputs* Instance();

    platform::Ref<platform::Object> mobileCanvas;
    platform::Ref<VEKO_UIController> throttle, brake, left, right, ebrake, nos;
    platform::Ref<VEKO_UI_SteeringWheelController> steeringWheel;
    platform::Ref<VEKO_UI_Joystick> joystick;

    float throttleInput = 0.0f; // 0..1
    float steerInput = 0.0f;    // -1..1
    float brakeInput = 0.0f;    // 0..1
    float ebrakeInput = 0.0f;   // 0..1
    float nosInput = 0.0f;      // 0..1

protected:
    void onCreate() override;
    void onFrame() override;

private:
    static inline platform::Ref<VEKO_MobileInputs> m_Instance;
};
