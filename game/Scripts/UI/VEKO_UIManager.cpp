/*
 * Drives the HUD from the active player car, which is looked up again after each frame's updates.
 * When that car changes, FollowCar settles the old car's odometer before ShowSirenButton loads the
 * new car's loadout and finds its light bars; the gauges, lamps and labels are then filled from
 * the car's components. The odometer is read from the loadout once per car, grows in memory, and
 * is written back on a car change, pause, quit or exit button. isOdometerLoaded and m_odometerCar
 * together say whether the value is valid and whose it is.
 */
#include "UI/VEKO_UIManager.h"

#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_InputManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIShow.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_FuelTank.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Recorder.h"
#include "Vehicle/VEKO_Stability.h"
#include "Upgrades/VEKO_Gabarit.h"
#include "Upgrades/VEKO_Girofar.h"
#include "Upgrades/VEKO_PoliceLights.h"
#include "Upgrades/VEKO_Taxi.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/NumberFormat.h"

#include <cmath>


using veko_ui::SetShown;

namespace {

// Strips spaces only, at both ends, and keeps inner ones: "  Car A " becomes "Car A". A name made
// only of spaces gives an empty string, since there is no first character to cut from.
std::string Trimmed(const std::string& name) {
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// A label that is not set is skipped, so a HUD may leave out any text passed through here.
void SetText(platform::ui::Text* label, const std::string& text) {
    if (label) label->text = text;
}

// A light-bar button's "on" mark is a whole object over the button.
void ShowMark(platform::ui::Image* mark, bool shown) {
    if (mark) SetShown(&mark->object(), shown);
}

// A dashboard lamp lights its image; its label turns dark on the lit colour
// and back to the dim grey of an unlit lamp.
void ShowLamp(platform::ui::Image* lamp, bool lit) {
    if (!lamp) return;
    SetShown(lamp, lit);
    platform::Object* label = lamp->object().find("Label");
    if (auto* text = label ? label->getComponent<platform::ui::Text>() : nullptr)
        text->color = lit ? platform::Color(0.08f, 0.08f, 0.08f, 1) : platform::Color(0.55f, 0.55f, 0.55f, 1);
}

} // namespace

// ---- needle ------------------------------------------------------------------------

void VEKO_UIManager::SpeedOMeter::Operate(float rpm) {
    platform::Object* hand = needle.get();
    if (!hand) return;
    // All three angles are read and written back, so the two axes the needle does not turn about
    // keep their values.
    platform::Vec3 euler = hand->localEulerAngles();
    float* angle = turnAxis == TurnAxis::X ? &euler.x : turnAxis == TurnAxis::Y ? &euler.y : &euler.z;
    // The rest angle is taken from the scene on the first call only; reading it later would add
    // the needle's own deflection to it.
    if (defRotation == -1.0f) defRotation = *angle;
    // With the default multiplier, 6000 RPM turns the needle -147 degrees from rest.
    currentRotation = defRotation + multiplierRotation * rpm;
    input = rpm;
    *angle = currentRotation;
    hand->setLocalEulerAngles(euler);
}

// ---- life cycle ----------------------------------------------------------------------

VEKO_UIManager* VEKO_UIManager::Instance() { return veko_ui::CachedOrFirst(m_Instance); }

void VEKO_UIManager::onCreate() {
    // The first instance created stays the cached one while it exists; a later one does not
    // replace it.
    if (!m_Instance) m_Instance = this;
    // The two spawn panels are swapped only when spawnVehicles is set; otherwise both stay as the
    // scene has them.
    if (spawnVehicles) {
        SetShown(spawnVehicles.get(), false);
        SetShown(spawnPrototypeVehicles.get(), true);
    }
}

void VEKO_UIManager::onStart() {
    isOdometerLoaded = false;
    SetText(odometerText.get(), "");
    ShowSirenButton();
}

// The subscription is keyed by this object and removed in onDisable, so a disabled HUD does not
// react to the options input.
void VEKO_UIManager::onEnable() {
    VEKO_Events::Event_OnVEKOUISpawned(this);
    VEKO_InputManager::OnOptions.subscribe(this, [this] { Options(); });
}

void VEKO_UIManager::onDisable() {
    VEKO_Events::Event_OnVEKOUIDestroyed(this);
    VEKO_InputManager::OnOptions.unsubscribe(this);
}

void VEKO_UIManager::onApplicationPause(bool paused) {
    // Only entering the pause saves; resuming changes nothing.
    if (paused) SaveOdometerToLoadout();
}

void VEKO_UIManager::onApplicationQuit() { SaveOdometerToLoadout(); }

void VEKO_UIManager::Options() {
    platform::Object* panel = settings.get();
    if (!panel) return;
    panel->setActive(!panel->activeSelf());
    // Closing the settings panel also hides customization, so that panel is not left open on its
    // own.
    if (!panel->activeSelf()) SetShown(customization.get(), false);
}

// ---- after all frame updates ---------------------------------------------------------

void VEKO_UIManager::onLateFrame() {
    VEKO_SceneManager* scene = VEKOSceneManager();
    const VEKO_Settings* vs = VEKOSettings();
    carController = scene ? scene->activePlayerVehicle.get() : nullptr;
    VEKO_CarController* car = carController.get();
    const bool mobileEnabled = vs && vs->mobileControllerEnabled;

    if (scene && scene->disableUIWhenNoPlayerVehicle) {
        // With mobile controls off this object is left alone here, so having a car does not bring
        // it back.
        if (mobileEnabled) SetShown(mobileControllers.get(), car != nullptr);
        SetShown(dashboard.get(), car != nullptr);
    }
    if (platform::ui::Button* rebind = rebindInputsButton.get()) rebind->setInteractable(!mobileEnabled);
    // Everything below reads the car, so without one the labels and lamps keep their last state.
    if (!car) return;
    // Must come before UpdateOdometer, or this frame's distance would be added to the previous
    // car's value.
    if (car != m_sirenCar.get()) FollowCar(car);

    speedometer.Operate(car->engineRPM);

    // A car without this component leaves the three lamps as they were.
    if (VEKO_Stability* stability = car->Stability()) {
        ShowLamp(ESP.get(), stability->ESPEngaged);
        ShowLamp(ABS.get(), stability->ABSEngaged);
        ShowLamp(TCS.get(), stability->TCSEngaged);
    }
    if (VEKO_Lights* lights = car->Lights()) {
        UpdateIndicator(lights->indicatorsLeft, lights->indicatorTimer, leftON.get(), IndicatorAudioSoundLeft);
        UpdateIndicator(lights->indicatorsRight, lights->indicatorTimer, rightON.get(), IndicatorAudioSoundRight);
        UpdateIndicator(lights->indicatorsAll, lights->indicatorTimer, hazard.get(), IndicatorAudioSoundAvarii);
    }

    VEKO_OtherAddons* addons = car->OtherAddonsManager();
    VEKO_Nos* nos = addons ? addons->Nos() : nullptr;
    VEKO_FuelTank* tank = addons ? addons->FuelTank() : nullptr;
    // A car without nitrous or a fuel tank shows an empty bar, not the previous car's level.
    if (NOS) NOS->fillAmount = nos ? nos->amount : 0.0f;
    if (gas) gas->fillAmount = tank ? tank->fuelTankFillAmount : 0.0f;

    const bool mph = vs && vs->useMPH;
    // Speed is in km/h and converted only for display: 100 km/h reads "62" in mph. The odometer
    // stays in km either way.
    SetText(speedText.get(), platform::ui::formatFixed(car->absoluteSpeed() * (mph ? KMH_TO_MPH : 1.0f), 0));
    UpdateOdometer(*car);
    SetText(speedUnitText.get(), mph ? "MPH" : "KMH");
    SetText(RPMText.get(), platform::ui::formatFixed(car->engineRPM, 0));
    // Direction is tested before neutral, so any direction other than 1 reads "R" even in neutral.
    // Gears count from 0, so currentGear 0 shows as "1".
    if (car->direction != 1)
        SetText(gearText.get(), "R");
    else if (car->NGearNow)
        SetText(gearText.get(), "N");
    else
        SetText(gearText.get(), std::to_string(car->currentGear + 1));

    if (VEKO_Recorder* recorder = addons ? addons->Recorder() : nullptr) {
        using Mode = VEKO_Recorder::RecorderMode;
        SetShown(recording.get(), recorder->mode == Mode::Record);
        SetShown(replaying.get(), recorder->mode == Mode::Play);
    }

    // Manual shows the two shift buttons, Automatic_DNRP shows its selector, and any other type
    // shows none of them. A car without a gearbox hides all three, which clears what the previous
    // car displayed.
    if (VEKO_Gearbox* gearbox = car->Gearbox()) {
        using T = VEKO_Gearbox::TransmissionType;
        SetShown(gearUp.get(), gearbox->transmissionType == T::Manual);
        SetShown(gearDown.get(), gearbox->transmissionType == T::Manual);
        SetShown(dnrp.get(), gearbox->transmissionType == T::Automatic_DNRP);
    } else {
        SetShown(gearUp.get(), false);
        SetShown(gearDown.get(), false);
        SetShown(dnrp.get(), false);
    }
}

// ticked belongs to one lamp and limits the sound to once per lit phase. At timer 0.1 the lamp
// lights and the sound plays, at 0.3 it is lit but silent, and at 0.6 it goes dark and ticked is
// cleared for the next cycle. Switching the indicator off clears it as well.
void VEKO_UIManager::UpdateIndicator(bool flag, float timer, platform::ui::Image* lamp, bool& ticked) {
    if (flag && timer < INDICATOR_LIT_SECONDS) {
        ShowLamp(lamp, true);
        if (!ticked) {
            if (platform::AudioSource* source = audioSource.get())
                if (IndicatorAudio) source->playOneShot(*IndicatorAudio);
            ticked = true;
        }
    } else {
        ShowLamp(lamp, false);
        ticked = false;
    }
}

// ---- odometer -------------------------------------------------------------------------

std::string VEKO_UIManager::FormatOdometer(float km) { return platform::ui::formatNumber(km, "0000.0") + " km"; }

void VEKO_UIManager::UpdateOdometer(VEKO_CarController& car) {
    if (!isOdometerLoaded) {
        VEKO_Customizer* customizer = car.Customizer();
        // The loaded flag stays false here, so the read is tried again on the next frame.
        if (!customizer) {
            SetText(odometerText.get(), "");
            return;
        }
        odometer = customizer->GetLoadout().odometer;
        isOdometerLoaded = true;
        // Remembers the owner, because SaveOdometerToLoadout writes to this car and not to the
        // current one.
        m_odometerCar = &car;
    }
    if (!odometerText) return;
    // km/h times seconds divided by 3600 gives km: 120 km/h over a 0.02 s frame, counted three
    // times, adds 0.002 km.
    odometer += car.absoluteSpeed() * ODOMETER_DISTANCE_FACTOR * platform::Time::deltaTime() / 3600.0f;
    odometerText->text = FormatOdometer(odometer);
}

// Replaces the running value with the stored one, so distance not yet saved is dropped; call
// SaveOdometerToLoadout first to keep it. Without a car or customiser it returns 0 and leaves the
// running value and its owner unchanged.
float VEKO_UIManager::GetOdometerFromLoadout() {
    if (carController.missing() && VEKOSceneManager()) carController = VEKOSceneManager()->activePlayerVehicle.get();
    VEKO_CarController* car = carController.get();
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    if (!customizer) return 0.0f;
    odometer = customizer->GetLoadout().odometer;
    isOdometerLoaded = true;
    m_odometerCar = car;
    return odometer;
}

void VEKO_UIManager::RefreshOdometerUI() {
    GetOdometerFromLoadout();
    // If the reload found no customiser but a value was loaded earlier, that running value is
    // shown.
    if (isOdometerLoaded) SetText(odometerText.get(), FormatOdometer(odometer));
}

void VEKO_UIManager::SaveOdometerToLoadout() {
    // Written to the car the value was read from, whichever car is current now.
    VEKO_CarController* car = m_odometerCar.get();
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    // Until a value has been loaded, odometer is only its default 0, and saving it would wipe the
    // stored distance.
    if (!isOdometerLoaded || !customizer) return;
    customizer->GetLoadout().odometer = odometer;
    customizer->Save();
    // A kill right after a pause or quit must not lose the distance.
    platform::KeyValueStore::current().flush();
}

void VEKO_UIManager::FollowCar(VEKO_CarController* car) {
    // The save has to come first, while odometer and m_odometerCar still describe the old car; the
    // lines below clear both the flag and the owner.
    if (isOdometerLoaded && m_odometerCar.get() && m_odometerCar.get() != car) SaveOdometerToLoadout();
    // When the value already belongs to this car, for example after GetOdometerFromLoadout, it is
    // kept and not read again.
    if (m_odometerCar.get() != car) {
        isOdometerLoaded = false;
        m_odometerCar = nullptr;
        SetText(odometerText.get(), "");
    }
    ShowSirenButton();
}

void VEKO_UIManager::ShowSirenButton() {
    VEKO_SceneManager* scene = VEKOSceneManager();
    if (!scene) return;
    carController = scene->activePlayerVehicle.get();
    VEKO_CarController* car = carController.get();
    // Recorded before the customiser check, so a car without one is warned about once and not on
    // every frame through onLateFrame.
    m_sirenCar = car;
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    if (!car || !customizer) {
        platform::Log::warning("The car or Customizer was not found");
        return;
    }
    // The save name must be set before Load, because the loadout is stored under the car's cleaned
    // name.
    customizer->saveFileName = Trimmed(VEKO_Customizer::CleanName(car->object().name()));
    customizer->Load();
    // Runs before the bars are looked up and their states read, so the marks below reflect the
    // result of this call.
    if (VEKO_UpgradeComponent* sirens = customizer->Manager(VEKO_UpgradeComponent::Slot::Siren)) sirens->Initialize();
    // The buttons switch this car's bars, never another car's.
    policeLight = car->object().getComponentInChildren<VEKO_PoliceLights>(true);
    girofarLight = car->object().getComponentInChildren<VEKO_Girofar>(true);
    gabaritLight = car->object().getComponentInChildren<VEKO_Gabarit>(true);
    taxiLight = car->object().getComponentInChildren<VEKO_Taxi>(true);
    // Each mark copies its bar's present state; when the car has no such bar, the mark is not
    // touched.
    if (policeLight) ShowMark(policeSirenOn.get(), policeLight->GetSiren());
    if (girofarLight) ShowMark(girofarSirenOn.get(), girofarLight->GetGirofar());
    if (gabaritLight) ShowMark(gabaritSirenOn.get(), gabaritLight->GetGabarit());
    if (taxiLight) ShowMark(taxiSirenOn.get(), taxiLight->GetTaxi());
    // The order is the loadout's siren index: 0 police, 1 girofar, 2 taxi, 3 gabarit. Reordering
    // the array would show the wrong button.
    platform::ui::Button* buttons[] = {policeButton.get(), girofarButton.get(), TaxiButton.get(), gabaritButton.get()};
    // All four are hidden first, so the previous car's button cannot remain beside the new one.
    for (platform::ui::Button* b : buttons)
        if (b) SetShown(&b->object(), false);
    const int siren = customizer->GetLoadout().siren;
    // The range check guards the array and lets -1 mean no button; index 2 shows TaxiButton.
    if (siren >= 0 && siren < 4 && buttons[siren]) SetShown(&buttons[siren]->object(), true);
}

namespace {

// Inverts a light bar's state through its own get and set, and shows the
// button's "on" mark exactly when it is now on.
template <class Bar, class Mode>
void Switch(Bar* bar, bool (Bar::*get)() const, void (Bar::*set)(Mode), platform::ui::Image* mark) {
    // The player car may lack this kind of bar, and then the press does nothing.
    if (!bar) return;
    (bar->*set)((bar->*get)() ? Mode::Off : Mode::On);
    // The state is read back from the bar, so the mark shows what the bar reports and not what was
    // requested.
    ShowMark(mark, (bar->*get)());
}

} // namespace

void VEKO_UIManager::SwitchPoliceLight() {
    Switch(policeLight.get(), &VEKO_PoliceLights::GetSiren, &VEKO_PoliceLights::SetSiren, policeSirenOn.get());
}

void VEKO_UIManager::SwitchGirofarLight() {
    Switch(girofarLight.get(), &VEKO_Girofar::GetGirofar, &VEKO_Girofar::SetGirofar, girofarSirenOn.get());
}

void VEKO_UIManager::SwitchTaxiLight() {
    Switch(taxiLight.get(), &VEKO_Taxi::GetTaxi, &VEKO_Taxi::SetTaxi, taxiSirenOn.get());
}

void VEKO_UIManager::SwitchGabaritLight() {
    Switch(gabaritLight.get(), &VEKO_Gabarit::GetGabarit, &VEKO_Gabarit::SetGabarit, gabaritSirenOn.get());
}

// Buttons reach these methods by name, so each string must match the call text bound to the
// button, and a new button method needs its own row. The argument is ignored.
bool VEKO_UIManager::CallBound(const std::string& call, int /*argument*/) {
    static const std::pair<const char*, void (VEKO_UIManager::*)()> kCalls[] = {
        {"SwitchPoliceLight", &VEKO_UIManager::SwitchPoliceLight},
        {"SwitchGirofarLight", &VEKO_UIManager::SwitchGirofarLight},
        {"SwitchTaxiLight", &VEKO_UIManager::SwitchTaxiLight},
        {"SwitchGabaritLight", &VEKO_UIManager::SwitchGabaritLight},
    };
    return CallFromTable(*this, kCalls, call);
}

// The names are listed in the enum's declaration order; keep the two in step when adding an axis.
PLATFORM_REGISTER_ENUM(VEKO_UIManager::TurnAxis, "X", "Y", "Z");
// Only the set-up values are registered; currentRotation and input are left out because Operate
// rewrites them on each call.
PLATFORM_REGISTER_STRUCT(VEKO_UIManager::SpeedOMeter) {
    t.field("needle", &VEKO_UIManager::SpeedOMeter::needle);
    t.field("turnAxis", &VEKO_UIManager::SpeedOMeter::turnAxis);
    t.field("multiplierRotation", &VEKO_UIManager::SpeedOMeter::multiplierRotation);
    t.field("defRotation", &VEKO_UIManager::SpeedOMeter::defRotation);
}
// Registers the scene references and the gauge. The odometer value, its owner, the current car and
// the light bars are run-time state and are not listed.
PLATFORM_REGISTER_COMPONENT(VEKO_UIManager, VEKO_UIComponent) {
    using U = VEKO_UIManager;
    t.field("dashboard", &U::dashboard);
    t.field("mobileControllers", &U::mobileControllers);
    t.field("customization", &U::customization);
    t.field("settings", &U::settings);
    t.field("rebindInputs", &U::rebindInputs);
    t.field("spawnVehicles", &U::spawnVehicles);
    t.field("spawnPrototypeVehicles", &U::spawnPrototypeVehicles);
    t.field("dnrp", &U::dnrp);
    t.field("gearUp", &U::gearUp);
    t.field("gearDown", &U::gearDown);
    t.field("speedometer", &U::speedometer);
    t.field("audioSource", &U::audioSource);
    t.field("IndicatorAudio", &U::IndicatorAudio);
    t.field("leftON", &U::leftON);
    t.field("rightON", &U::rightON);
    t.field("hazard", &U::hazard);
    t.field("ESP", &U::ESP);
    t.field("ABS", &U::ABS);
    t.field("TCS", &U::TCS);
    t.field("NOS", &U::NOS);
    t.field("gas", &U::gas);
    t.field("policeSirenOn", &U::policeSirenOn);
    t.field("girofarSirenOn", &U::girofarSirenOn);
    t.field("taxiSirenOn", &U::taxiSirenOn);
    t.field("gabaritSirenOn", &U::gabaritSirenOn);
    t.field("speedText", &U::speedText);
    t.field("speedUnitText", &U::speedUnitText);
    t.field("odometerText", &U::odometerText);
    t.field("RPMText", &U::RPMText);
    t.field("gearText", &U::gearText);
    t.field("recording", &U::recording);
    t.field("replaying", &U::replaying);
    t.field("rebindInputsButton", &U::rebindInputsButton);
    t.field("policeButton", &U::policeButton);
    t.field("girofarButton", &U::girofarButton);
    t.field("TaxiButton", &U::TaxiButton);
    t.field("gabaritButton", &U::gabaritButton);
}
