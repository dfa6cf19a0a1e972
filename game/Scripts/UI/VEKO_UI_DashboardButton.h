#pragma once
// A HUD button: its type decides which input-manager raiser a click calls
// (the same events the bound actions raise) and which state of the player
// car its "on" image mirrors. The headlight button cycles Off, Low, High.

#include "Base/VEKO_UIComponent.h"

#include "platform/core/Object.h"
#include "platform/ui/EventData.h"

class VEKO_CarController;

class VEKO_UI_DashboardButton : public VEKO_UIComponent, public platform::ui::IPointerClickHandler {
    PLATFORM_COMPONENT(VEKO_UI_DashboardButton)
public:
    enum class ButtonType {
        StartEngine, StopEngine, ABS, ESP, TCS, Headlights, LeftIndicator, RightIndicator, Low, Med, High, SH,
        GearUp, GearDown, HazardLights, ChangeCamera, SteeringHelper, TractionHelper, AngularDragHelper, TurnHelper,
        TrailAttachDetach, GearToggle, AutomaticGear_D, AutomaticGear_N, AutomaticGear_R, AutomaticGear_P,
        GearToggleAutomatic, GearToggleDNRP, GearToggleManual, Options
    };
    static constexpr int BUTTON_TYPE_COUNT = 30;
    enum class HeadlightState { Off, Low, High };

    ButtonType buttonType = ButtonType::ChangeCamera;
    platform::Ref<platform::Object> imageOn;
    platform::Ref<platform::Object> imageOff, imageLow, imageHigh; // headlight images
    HeadlightState headlightState = HeadlightState::Off;

    void OnClicked();
    // Shows imageOn exactly while the mirrored state of the player car is on;
    // the headlight button shows the image of the car's beams.
    void Check();
    void SetHeadlightsDefault();
    void ApplyHeadlightState();

    void onPointerClick(platform::ui::PointerEventData&) override { OnClicked(); }

protected:
    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;

private:
    VEKO_CarController* PlayerCar();
    void FollowHeadlights(VEKO_CarController* car);
    void ShowHeadlightImages();
};
