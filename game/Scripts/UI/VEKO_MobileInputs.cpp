/*
 * Turns the touch controls and the accelerometer into driving outputs once per frame. The settings
 * first decide whether the canvas shows and which steering control is visible; then the controls
 * are read, the steering sources are summed, nitrous is added to the throttle, and everything is
 * clamped last. Without settings the frame does nothing.
 */
#include "UI/VEKO_MobileInputs.h"

#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIShow.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"

#include <algorithm>

using veko_ui::SetShown;

namespace {

template <class T>
void ShowControl(const platform::Ref<T>& control, bool shown) {
    if (T* c = control.get()) SetShown(&c->object(), shown);
}

// A missing control leaves out untouched, which is why the steer buttons are read into locals that
// start at 0.
template <class T>
void Read(const platform::Ref<T>& control, float& out) {
    if (const T* c = control.get()) out = c->input;
}

} // namespace

VEKO_MobileInputs* VEKO_MobileInputs::Instance() { return veko_ui::CachedOrFirst(m_Instance); }

void VEKO_MobileInputs::onCreate() {
    if (!m_Instance) m_Instance = this;
}

void VEKO_MobileInputs::onFrame() {
    const VEKO_Settings* settings = VEKOSettings();
    if (!settings) return;
    platform::Object* canvas = mobileCanvas.get();
    if (!settings->mobileControllerEnabled) {
        SetShown(canvas, false);
        return;
    }
    SetShown(canvas, true);

    VEKO_SceneManager* scene = VEKOSceneManager();
    // The nitrous button follows the car's equipment, so its visibility is only updated while
    // there is an active car.
    if (VEKO_CarController* car = scene ? scene->activePlayerVehicle.get() : nullptr) {
        VEKO_OtherAddons* addons = car->OtherAddonsManager();
        ShowControl(nos, addons && addons->Nos());
    }

    const MobileController layout = settings->mobileController;
    ShowControl(steeringWheel, layout == MobileController::SteeringWheel);
    ShowControl(joystick, layout == MobileController::Joystick);
    ShowControl(left, layout == MobileController::TouchScreen);
    ShowControl(right, layout == MobileController::TouchScreen);
    platform::Accelerometer& accelerometer = platform::InputSystem::instance().accelerometer();
    // Tilt needs both the Gyro layout and a connected sensor; the sensor is switched on the first
    // time both hold.
    const bool tilt = layout == MobileController::Gyro && accelerometer.connected();
    if (tilt && !accelerometer.enabled()) accelerometer.setEnabled(true);

    Read(throttle, throttleInput);
    if (left || right) {
        float l = 0.0f, r = 0.0f;
        Read(left, l);
        Read(right, r);
        // Opposite buttons cancel: right 1 and left 0.25 give 0.75, both fully held give 0.
        steerInput = r - l;
    }
    if (steeringWheel) steerInput += steeringWheel->input;
    if (joystick) steerInput += joystick->inputHorizontal();
    Read(brake, brakeInput);
    Read(ebrake, ebrakeInput);
    Read(nos, nosInput);
    // Must follow both reads and precede the clamp: throttle 0.6 with nitrous 0.7 makes 1.3, which
    // is then cut to 1.
    throttleInput += nosInput;
    if (tilt) steerInput += accelerometer.acceleration().x * settings->gyroSensitivity;

    throttleInput = std::clamp(throttleInput, 0.0f, 1.0f);
    brakeInput = std::clamp(brakeInput, 0.0f, 1.0f);
    ebrakeInput = std::clamp(ebrakeInput, 0.0f, 1.0f);
    nosInput = std::clamp(nosInput, 0.0f, 1.0f);
    steerInput = std::clamp(steerInput, -1.0f, 1.0f);
}

PLATFORM_REGISTER_COMPONENT(VEKO_MobileInputs, VEKO_GenericComponent) {
    using M = VEKO_MobileInputs;
    t.field("mobileCanvas", &M::mobileCanvas);
    t.field("throttle", &M::throttle);
    t.field("brake", &M::brake);
    t.field("left", &M::left);
    t.field("right", &M::right);
    t.field("ebrake", &M::ebrake);
    t.field("nos", &M::nos);
    t.field("steeringWheel", &M::steeringWheel);
    t.field("joystick", &M::joystick);
}
