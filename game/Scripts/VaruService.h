#pragma once
// Zone of the driving scenes that turns back the odometer of an owned car
// for a fixed price. The player car driving in has its running odometer
// saved and, one frame later, gets a panel: the reading on one label per
// digit, a slider from 0 to the reading, the price, the car's rolled-back
// total and its number of owners. Confirming pays through the Wallet and
// writes the lower reading and the grown rolled-back total with the coins,
// in one flush. Only a car the stored inventory lists as bought is served;
// in an online room only its owner, with the room's chat button hidden
// while the panel is open.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/time/Routine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

class VEKO_CarController;
class VEKO_Customizer;

class VaruService : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VaruService)
public:
    // A reading moved by this much or less is no change and is not sold.
    static constexpr float MIN_CHANGE_KM = 0.01f;

    platform::Ref<platform::Object> changeOdometerPanel;
    platform::Ref<platform::ui::Text> currentOdometerTxt;
    platform::Ref<platform::ui::Text> priceText;
    platform::Ref<platform::Object> notEnoughMoneyWarning;
    platform::Ref<platform::ui::Text> totalRolledBackTxt;
    platform::Ref<platform::ui::Text> totalOwnersTxt;
    platform::Ref<platform::ui::Slider> kmSlider;
    std::vector<platform::Ref<platform::ui::Text>> odometerDigitsTxt;
    platform::Ref<platform::ui::Button> confirmButton, cancelButton;

    int servicePrice = 2200;    // coins per rollback
    float currentOdometer = 0;  // km, the reading before the change
    platform::Ref<VEKO_CarController> activeVehicle;
    std::string carsDataKey = "AllCarsData";

    void onTriggerEnter(platform::Collider& other) override;

    void ShowChangeOdometerPanel(VEKO_CarController* vehicle);
    // True only when the stored inventory lists the car as bought; an
    // unreadable inventory, or a car it does not list, is not owned. Before any
    // inventory is stored, only the first car of the template list (the free
    // one every fresh garage gives) is owned.
    bool IsVehicleOwned(const std::string& vehicleName) const;
    // The car is in an online room (its networked view says so).
    static bool IsMultiplayerActive(const VEKO_CarController* vehicle);
    void SetupVehicleData(VEKO_CarController* vehicle);
    void CheckMoney();
    void OnSliderValueChanged(float newValue);
    void OnConfirmClicked();
    void OnCancelClicked() { ClosePanel(); }
    void ClosePanel();
    bool IsPanelShown() const;
    // The reading as the digit labels show it: "00000000.0" without the point.
    static std::string Digits(float km);
    static std::string NormalizeName(const std::string& name);

protected:
    void onStart() override;

private:
    platform::Routine ShowPanelDelayed(platform::Ref<VEKO_CarController> vehicle);
    VEKO_Customizer* ActiveCustomizer() const;
    bool IsRealChange() const;

    bool m_hidChat = false; // the panel hid the room's chat button, closing brings it back
};
