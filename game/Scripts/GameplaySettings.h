#pragma once
// The driving scenes' gameplay panel: at first start it applies the stored
// controller type, transmission and driving mode to the vehicle framework;
// its buttons store a new choice, flush and apply it at once.
//
// Stored values: "ControllerType" 0 buttons, 1 steering wheel, 2 tilt,
// 3 joystick (menu only: the settings keep their controller); "TransmissionGear"
// 0 manual, 1 D/N/R/P, 2 automatic, numbered unlike the gearbox's own type
// and so converted by table; "DrivingMode" 0..2, the behaviour preset index.

#include "IButtonCallTarget.h"

#include "Base/VEKO_UIComponent.h"
#include "Data Assets/MobileController.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <optional>
#include <vector>

class VEKO_UI_SetGearbox;

class GameplaySettings : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(GameplaySettings)
public:
    static constexpr const char* CONTROLLER_KEY = "ControllerType";
    static constexpr const char* TRANSMISSION_KEY = "TransmissionGear";
    static constexpr const char* DRIVING_MODE_KEY = "DrivingMode";
    static constexpr int DEFAULT_CONTROLLER_TYPE = 1;
    static constexpr int DEFAULT_TRANSMISSION = 2;
    static constexpr int DEFAULT_DRIVING_MODE = 0;

    // The controller a stored type selects; none for 3 and unknown values.
    static std::optional<MobileController> ControllerFor(int stored);
    // The gearbox type a stored transmission selects; none for unknown values.
    static std::optional<VEKO_Gearbox::TransmissionType> TransmissionFor(int stored);

    void ControllerTypeButtons();
    void ControllerTypeWheel();
    void ControllerTypeTilt();
    void TransmissionManual();
    void TransmissionSemiAuto();
    void TransmissionAutomatic();
    void DrivingModeNormal();
    void DrivingModeDrift();
    void DrivingModeSport();
    void UpdateControllerTypeImage();
    void UpdateTransmissionImage();
    void UpdateDrivingModeImage(); // also applies the stored preset

    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data --------------------------------------------------------------
    std::vector<platform::Ref<platform::Object>> controllerTypeImage, transmissionImage, drivingModeImage;
    platform::Ref<VEKO_UI_SetGearbox> gearTransmission; // found at first start
    platform::Ref<platform::Object> manualGearObject, semiAutoGearObject;

protected:
    void onStart() override;

private:
    void SetController(int stored);
    void SetTransmission(int stored);
    void SetDrivingMode(int stored);
};
