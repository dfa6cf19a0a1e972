/*
 * Applies the player's control, gearbox and driving mode choices and keeps them in the key-value
 * store as small integers. A button operation passes its number to a Set method, which stores it,
 * refreshes the highlight from the store and applies the choice to the game. onStart replays the
 * stored choices through the same operations, so a fresh scene ends up in the state the buttons
 * would have produced. The store is the shared state: highlights read it back, so writing has to
 * come first.
 */
#include "GameplaySettings.h"

#include "SettingsGraphics.h"

#include "Manager/VEKO.h"
#include "UI/VEKO_UI_SetGearbox.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"

using platform::KeyValueStore;
using Transmission = VEKO_Gearbox::TransmissionType;

namespace {

int Stored(const char* key, int fallback) { return KeyValueStore::current().getInt(key, fallback); }

// Flushed on each write, so a choice does not depend on a later flush to be kept.
void Store(const char* key, int value) {
    KeyValueStore::current().setInt(key, value);
    KeyValueStore::current().flush();
}

void SetActive(const platform::Ref<platform::Object>& o, bool on) {
    if (platform::Object* object = o.get()) object->setActive(on);
}

} // namespace

// An explicit mapping keeps the stored numbers independent of the enum's own values; an unknown
// number gives an empty result that callers must test.
std::optional<MobileController> GameplaySettings::ControllerFor(int stored) {
    switch (stored) {
    case 0: return MobileController::TouchScreen;
    case 1: return MobileController::SteeringWheel;
    case 2: return MobileController::Gyro;
    default: return std::nullopt;
    }
}

std::optional<Transmission> GameplaySettings::TransmissionFor(int stored) {
    switch (stored) {
    case 0: return Transmission::Manual;
    case 1: return Transmission::Automatic_DNRP;
    case 2: return Transmission::Automatic;
    default: return std::nullopt;
    }
}

// ---- controller -------------------------------------------------------------------

void GameplaySettings::SetController(int stored) {
    // Stored before the highlight is refreshed, because UpdateControllerTypeImage reads the number
    // back from the store.
    Store(CONTROLLER_KEY, stored);
    UpdateControllerTypeImage();
    if (const auto controller = ControllerFor(stored)) VEKO::SetMobileController(*controller);
}

void GameplaySettings::ControllerTypeButtons() { SetController(0); }
void GameplaySettings::ControllerTypeWheel() { SetController(1); }
void GameplaySettings::ControllerTypeTilt() { SetController(2); }

// ---- transmission -------------------------------------------------------------------

void GameplaySettings::SetTransmission(int stored) {
    const auto type = TransmissionFor(stored);
    // Unknown numbers stop here, before the store, the highlight or the levers are touched.
    if (!type) return;
    Store(TRANSMISSION_KEY, stored);
    UpdateTransmissionImage();
    // The gearbox control is optional; without one the choice is still stored and the levers still
    // switch.
    if (VEKO_UI_SetGearbox* gearbox = gearTransmission.get()) {
        switch (*type) {
        case Transmission::Manual: gearbox->SwitchManual(); break;
        case Transmission::Automatic_DNRP: gearbox->SwitchDNRP(); break;
        case Transmission::Automatic: gearbox->SwitchAutomatic(); break;
        }
    }
    // The lever that goes away first, so the two never show together.
    const bool manual = *type == Transmission::Manual;
    // Automatic is neither of the two, so both levers are hidden and none is shown. From manual to
    // semi-automatic, the manual lever is hidden and then the other appears.
    const bool dnrp = *type == Transmission::Automatic_DNRP;
    if (!manual) SetActive(manualGearObject, false);
    if (!dnrp) SetActive(semiAutoGearObject, false);
    if (manual) SetActive(manualGearObject, true);
    if (dnrp) SetActive(semiAutoGearObject, true);
}

void GameplaySettings::TransmissionManual() { SetTransmission(0); }
void GameplaySettings::TransmissionSemiAuto() { SetTransmission(1); }
void GameplaySettings::TransmissionAutomatic() { SetTransmission(2); }

// ---- driving mode -------------------------------------------------------------------

void GameplaySettings::SetDrivingMode(int stored) {
    // Nothing more is needed to apply the mode, since UpdateDrivingModeImage also sets the
    // behavior.
    Store(DRIVING_MODE_KEY, stored);
    UpdateDrivingModeImage();
}

void GameplaySettings::DrivingModeNormal() { SetDrivingMode(0); }
void GameplaySettings::DrivingModeDrift() { SetDrivingMode(1); }
void GameplaySettings::DrivingModeSport() { SetDrivingMode(2); }

// ---- highlights -----------------------------------------------------------------------

void GameplaySettings::UpdateControllerTypeImage() {
    SettingsGraphics::Highlight(controllerTypeImage, Stored(CONTROLLER_KEY, DEFAULT_CONTROLLER_TYPE));
}

void GameplaySettings::UpdateTransmissionImage() {
    SettingsGraphics::Highlight(transmissionImage, Stored(TRANSMISSION_KEY, DEFAULT_TRANSMISSION));
}

// Does more than its highlight siblings: it hands the stored mode to VEKO::SetBehavior, so each
// call applies the mode again.
void GameplaySettings::UpdateDrivingModeImage() {
    const int mode = Stored(DRIVING_MODE_KEY, DEFAULT_DRIVING_MODE);
    VEKO::SetBehavior(mode);
    SettingsGraphics::Highlight(drivingModeImage, mode);
}

// ---- start ---------------------------------------------------------------------------------

void GameplaySettings::onStart() {
    // Must come before the transmission is replayed below, because SetTransmission switches the
    // gearbox through this reference.
    gearTransmission = platform::Runtime::current().findFirstOfType<VEKO_UI_SetGearbox>();
    platform::Log::info(std::string("GameplaySettings: gearTransmission = ") +
                        (gearTransmission ? gearTransmission->object().name() : std::string("none")));
    // These calls cover stored numbers outside 0 to 2, for which the switches below do nothing.
    // The driving mode is fully applied here and so has no switch of its own.
    UpdateControllerTypeImage();
    UpdateTransmissionImage();
    UpdateDrivingModeImage();
    // Replaying through the button operations writes the number again. On a first run with no
    // stored key, a default from 0 to 2 is therefore saved as if the player had chosen it.
    switch (Stored(CONTROLLER_KEY, DEFAULT_CONTROLLER_TYPE)) {
    case 2: ControllerTypeTilt(); break;
    case 1: ControllerTypeWheel(); break;
    case 0: ControllerTypeButtons(); break;
    default: break;
    }
    switch (Stored(TRANSMISSION_KEY, DEFAULT_TRANSMISSION)) {
    case 0: TransmissionManual(); break;
    case 1: TransmissionSemiAuto(); break;
    case 2: TransmissionAutomatic(); break;
    default: break;
    }
}

bool GameplaySettings::CallBound(const std::string& call, int) {
    using Op = void (GameplaySettings::*)();
    // Maps the names used by bindings to operations, so a new button operation needs an entry here
    // to be callable by name. The integer argument is ignored, as none of these operations takes
    // one.
    static const std::pair<const char*, Op> kOps[] = {
        {"ControllerTypeButtons", &GameplaySettings::ControllerTypeButtons},
        {"ControllerTypeWheel", &GameplaySettings::ControllerTypeWheel},
        {"ControllerTypeTilt", &GameplaySettings::ControllerTypeTilt},
        {"TransmissionManual", &GameplaySettings::TransmissionManual},
        {"TransmissionSemiAuto", &GameplaySettings::TransmissionSemiAuto},
        {"TransmissionAutomatic", &GameplaySettings::TransmissionAutomatic},
        {"DrivingModeNormal", &GameplaySettings::DrivingModeNormal},
        {"DrivingModeDrift", &GameplaySettings::DrivingModeDrift},
        {"DrivingModeSport", &GameplaySettings::DrivingModeSport},
    };
    return CallFromTable(*this, kOps, call);
}

// gearTransmission is absent from these fields because onStart finds it at run time.
PLATFORM_REGISTER_COMPONENT(GameplaySettings, VEKO_UIComponent) {
    t.field("controllerTypeImage", &GameplaySettings::controllerTypeImage);
    t.field("transmissionImage", &GameplaySettings::transmissionImage);
    t.field("drivingModeImage", &GameplaySettings::drivingModeImage);
    t.field("manualGearObject", &GameplaySettings::manualGearObject);
    t.field("semiAutoGearObject", &GameplaySettings::semiAutoGearObject);
}
