/*
 * Runs the odometer rollback from the trigger zone to the payment. Entering saves the running
 * odometer, waits a frame, checks ownership and network authority, then fills the panel from the
 * car's loadout. Slider moves refresh the digit labels and the confirm button, and confirming
 * checks everything again before the loadout is changed inside the wallet's spend call. The car
 * and its reading are held in activeVehicle and currentOdometer, which SetupVehicleData must set
 * before a confirmation can succeed.
 */
#include "VaruService.h"

#include "Customization/CarDataShop.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIManager.h"
#include "UI/VEKO_UIShow.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Wallet.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/NetworkedView.h"
#include "platform/physics/Collider.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/NumberFormat.h"

#include <cmath>

using veko_ui::SetShown;

namespace {
// Labels are optional: an unassigned one is skipped and the rest of the panel still fills.
void SetText(platform::ui::Text* label, const std::string& value) {
    if (label) label->text = value;
}
} // namespace

void VaruService::onStart() {
    // The panel's active flag is also the test for an open panel, so a panel left active in the
    // scene would block onTriggerEnter.
    SetShown(changeOdometerPanel.get(), false);
    if (platform::ui::Slider* slider = kmSlider.get()) {
        slider->onValueChanged.reset();
        slider->onValueChanged.subscribe(this, [this](float value) { OnSliderValueChanged(value); });
    }
    if (platform::ui::Button* button = confirmButton.get()) {
        button->onClick.reset();
        button->onClick.subscribe(this, [this] { OnConfirmClicked(); });
    }
    if (platform::ui::Button* button = cancelButton.get()) {
        button->onClick.reset();
        button->onClick.subscribe(this, [this] { OnCancelClicked(); });
    }
}

void VaruService::onTriggerEnter(platform::Collider& other) {
    if (other.object().layer() != platform::Layers::nameToLayer("VEKO_Vehicle")) return;
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>();
    VEKO_SceneManager* scene = VEKOSceneManager();
    // Other cars can carry the same layer, so the collider's car must also be the scene's active
    // player vehicle.
    if (!car || !scene || scene->activePlayerVehicle.get() != car) return;
    // Saved before the panel opens because SetupVehicleData takes its reading from the loadout,
    // not from the HUD.
    if (VEKO_UIManager* hud = VEKO_UIManager::Instance()) hud->SaveOdometerToLoadout();
    if (!changeOdometerPanel || IsPanelShown()) return;
    // A car may enter with several colliders. Dropping the pending routine makes them open the
    // panel once, a frame after the last one.
    stopAllRoutines();
    startRoutine(ShowPanelDelayed(car));
}

// Takes a reference object by value, so the routine owns its copy while it waits and can notice
// that the car has gone.
platform::Routine VaruService::ShowPanelDelayed(platform::Ref<VEKO_CarController> vehicle) {
    co_await platform::NextFrame{};
    if (VEKO_CarController* car = vehicle.get()) ShowChangeOdometerPanel(car);
}

bool VaruService::IsPanelShown() const {
    const platform::Object* panel = changeOdometerPanel.get();
    return panel && panel->activeSelf();
}

void VaruService::ShowChangeOdometerPanel(VEKO_CarController* vehicle) {
    if (!vehicle) return;
    if (!IsVehicleOwned(vehicle->object().name())) {
        platform::Log::info("The car is not purchased");
        return;
    }
    if (IsMultiplayerActive(vehicle)) {
        const auto* networked = vehicle->object().getComponentInParent<platform::NetworkedObject>();
        // No null checks are needed here: IsMultiplayerActive has just found this same component
        // with a view that is in a room.
        if (!networked->view()->isMine()) return;
        // The room's chat button and an open chat sit over the panel.
        if (VEKO_PhotonManager* online = VEKO_PhotonManager::Instance(); online && online->chatButtonShown) {
            online->HideChat();
            online->HideChatButton();
            // Set only when the button was really showing, so closing the panel does not bring up
            // a chat button that was already hidden.
            m_hidChat = true;
        }
    }
    SetShown(changeOdometerPanel.get(), true);
    SetupVehicleData(vehicle);
}

bool VaruService::IsVehicleOwned(const std::string& vehicleName) const {
    const platform::KeyValueStore& store = platform::KeyValueStore::current();
    const std::string name = NormalizeName(vehicleName);
    if (!store.hasKey(carsDataKey)) {
        // No garage has run on this store yet (a scene started directly): it
        // owns what a fresh garage gives, the free car the spawner starts with.
        const VEKO_DemoVehicles* cars = VEKO_DemoVehicles::Instance();
        const platform::Object* first = cars && !cars->vehicles.empty() ? cars->vehicles.front().get() : nullptr;
        // An empty cleaned name is refused, otherwise two names that both clean to nothing would
        // match.
        return first && !name.empty() && NormalizeName(first->name()) == name;
    }
    const std::optional<CarDataShopWrapper> cars = CarDataShopWrapper::FromJson(store.getString(carsDataKey));
    if (!cars) {
        platform::Log::warning("VaruService: the stored inventory \"" + carsDataKey + "\" is unreadable");
        return false;
    }
    for (const CarDataEssential& entry : cars->inventory)
        if (NormalizeName(entry.name) == name) return entry.isPurchased;
    return false;
}

bool VaruService::IsMultiplayerActive(const VEKO_CarController* vehicle) {
    if (!vehicle) return false;
    const auto* networked = vehicle->object().getComponentInParent<platform::NetworkedObject>();
    return networked && networked->view() && networked->view()->inRoom();
}

VEKO_Customizer* VaruService::ActiveCustomizer() const {
    VEKO_CarController* car = activeVehicle.get();
    return car ? car->Customizer() : nullptr;
}

void VaruService::SetupVehicleData(VEKO_CarController* vehicle) {
    CheckMoney();
    activeVehicle = vehicle;
    if (VEKO_Customizer* customizer = ActiveCustomizer()) {
        const VEKO_CustomizationLoadout& loadout = customizer->GetLoadout();
        currentOdometer = loadout.odometer;
        // Counts below 2 are shown as 1, so a loadout with 0 recorded owners still reads as one
        // owner.
        const int owners = loadout.totalOwners < 2 ? 1 : loadout.totalOwners;
        SetText(totalRolledBackTxt.get(), platform::ui::formatNumber(loadout.totalRolledBackKm, "0.0"));
        SetText(totalOwnersTxt.get(), std::to_string(owners));
        platform::Log::info("totalOwners: " + std::to_string(owners));
        platform::Log::info("total rollback: " + platform::ui::formatNumber(loadout.totalRolledBackKm, "0.0"));
    } else {
        currentOdometer = 0;
        platform::Log::warning("ActiveVehicle or Customizer is null!");
    }
    SetText(currentOdometerTxt.get(), platform::ui::formatNumber(currentOdometer, "0.0"));
    SetText(priceText.get(), std::to_string(servicePrice));
    if (platform::ui::Slider* slider = kmSlider.get()) {
        // The reading can only go down.
        slider->setMinValue(0);
        slider->setMaxValue(currentOdometer);
        // Set without notifying, then handled by a direct call, so the digits and button refresh
        // exactly once here even if the slider already held this value.
        slider->setValueWithoutNotify(currentOdometer);
        OnSliderValueChanged(slider->value());
    } else {
        // Without a slider the digits still show the reading, but IsRealChange stays false and
        // nothing can be sold.
        OnSliderValueChanged(currentOdometer);
    }
}

bool VaruService::IsRealChange() const {
    const platform::ui::Slider* slider = kmSlider.get();
    // Readings are floats: a move of 0.01 km at 1234.5 km comes out a hair over.
    constexpr float kFloatSlack = 0.0005f; // km
    // Floats near 1234.5 lie about 0.00012 apart, so a 0.01 km move measures about 0.01001: over
    // MIN_CHANGE_KM, but under the 0.0105 limit used here.
    return slider && std::fabs(slider->value() - currentOdometer) > MIN_CHANGE_KM + kFloatSlack;
}

void VaruService::CheckMoney() {
    // A balance equal to the price is enough. The warning depends on money alone, while the button
    // also needs a real change.
    const bool enough = Wallet::Balance() >= servicePrice;
    SetShown(notEnoughMoneyWarning.get(), !enough);
    if (platform::ui::Button* button = confirmButton.get()) button->setInteractable(IsRealChange() && enough);
}

std::string VaruService::Digits(float km) {
    std::string digits;
    // 1234.5 becomes "00001234.5" and then "000012345". A comma is dropped as well as a point, so
    // either decimal separator gives the same digits.
    for (char c : platform::ui::formatNumber(km, "00000000.0"))
        if (c != '.' && c != ',') digits += c;
    return digits;
}

void VaruService::OnSliderValueChanged(float newValue) {
    const std::string digits = Digits(newValue);
    size_t next = 0;
    for (char c : digits) {
        // Digits fill the labels from the left, so with fewer labels than digits it is the last
        // ones, starting with the tenths, that are not shown.
        if (next >= odometerDigitsTxt.size()) break;
        SetText(odometerDigitsTxt[next++].get(), std::string(1, c));
    }
    CheckMoney();
}

void VaruService::OnConfirmClicked() {
    // The button's state may be stale (coins spent elsewhere, a click that
    // raced the slider): everything is checked again before paying.
    VEKO_Customizer* customizer = ActiveCustomizer();
    // The order matters: a non-null customizer proves activeVehicle is alive before it is
    // dereferenced, and a real change proves the slider exists for the read below.
    if (!Wallet::CanAfford(servicePrice) || !IsRealChange() || !customizer ||
        !IsVehicleOwned(activeVehicle->object().name())) {
        ClosePanel();
        return;
    }
    const float newKm = kmSlider->value();
    const float oldKm = currentOdometer;
    // The loadout is edited and saved inside the callback to tie it to the payment. Going from
    // 1000 km to 400 km adds 600 to the rolled-back total and stores 400 as the odometer.
    const bool paid = Wallet::Spend(servicePrice, [&] {
        VEKO_CustomizationLoadout& loadout = customizer->GetLoadout();
        if (oldKm - newKm > 0) loadout.totalRolledBackKm += oldKm - newKm;
        loadout.odometer = newKm;
        customizer->Save();
        return true;
    });
    if (paid) {
        currentOdometer = newKm;
        // The HUD's running odometer goes on from the new reading.
        if (VEKO_UIManager* hud = VEKO_UIManager::Instance()) hud->RefreshOdometerUI();
    }
    ClosePanel();
}

// Shared by cancelling, paying and a refused confirmation. Clearing the flag makes a second close
// leave the chat alone.
void VaruService::ClosePanel() {
    SetShown(changeOdometerPanel.get(), false);
    if (VEKO_PhotonManager* online = VEKO_PhotonManager::Instance(); online && m_hidChat) online->ShowChatInfo();
    m_hidChat = false;
}

std::string VaruService::NormalizeName(const std::string& name) { return VEKO_Customizer::CleanName(name); }

// currentOdometer and activeVehicle are not registered: SetupVehicleData fills them anew for each
// visit.
PLATFORM_REGISTER_COMPONENT(VaruService, VEKO_GenericComponent) {
    using V = VaruService;
    t.field("changeOdometerPanel", &V::changeOdometerPanel);
    t.field("currentOdometerTxt", &V::currentOdometerTxt);
    t.field("priceText", &V::priceText);
    t.field("notEnoughMoneyWarning", &V::notEnoughMoneyWarning);
    t.field("totalRolledBackTxt", &V::totalRolledBackTxt);
    t.field("totalOwnersTxt", &V::totalOwnersTxt);
    t.field("kmSlider", &V::kmSlider);
    t.field("odometerDigitsTxt", &V::odometerDigitsTxt);
    t.field("confirmButton", &V::confirmButton);
    t.field("cancelButton", &V::cancelButton);
    t.field("servicePrice", &V::servicePrice);
    t.field("carsDataKey", &V::carsDataKey);
}
