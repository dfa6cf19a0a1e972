/*
 * Ties a dropdown to the gearbox of the scene's active player vehicle. A pick goes through
 * GetGearbox to SetTransmission, which writes the type straight into the gearbox, while Refresh
 * reads the type back into the dropdown on enable and on each vehicle change. The Switch methods
 * write the same field but leave the dropdown as it is.
 */
#include "UI/VEKO_UI_SetGearbox.h"

#include "Event/VEKO_Events.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIShow.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Dropdown.h"

using Transmission = VEKO_Gearbox::TransmissionType;

namespace {

// Gives null when there is no scene manager, no active vehicle or no gearbox on it;
// SetTransmission then changes nothing.
VEKO_Gearbox* PlayerGearbox(VEKO_SceneManager* scene) {
    VEKO_CarController* car = scene ? scene->activePlayerVehicle.get() : nullptr;
    return car ? car->Gearbox() : nullptr;
}

void SetTransmission(VEKO_SceneManager* scene, Transmission type) {
    if (VEKO_Gearbox* gearbox = PlayerGearbox(scene)) gearbox->transmissionType = type;
}

} // namespace

void VEKO_UI_SetGearbox::onCreate() {
    veko_ui::ListenTo(object().getComponent<platform::ui::Dropdown>(), this, [this](int index) { GetGearbox(index); });
    // Refresh fetches the active vehicle from the scene manager again, so that vehicle, not the
    // event's argument, decides what is shown.
    VEKO_Events::OnVehicleChangedToVehicle.subscribe(this, [this](VEKO_CarController* car) {
        currentCarController = car;
        Refresh();
    });
}

void VEKO_UI_SetGearbox::onDestroy() {
    VEKO_Events::OnVehicleChangedToVehicle.unsubscribe(this);
    veko_ui::StopListening(object().getComponent<platform::ui::Dropdown>(), this);
}

void VEKO_UI_SetGearbox::Refresh() {
    VEKO_SceneManager* scene = VEKOSceneManager();
    currentCarController = scene ? scene->activePlayerVehicle.get() : nullptr;
    VEKO_CarController* car = currentCarController.get();
    VEKO_Gearbox* gearbox = car ? car->Gearbox() : nullptr;
    auto* dropdown = object().getComponent<platform::ui::Dropdown>();
    // Without a gearbox the dropdown keeps its last value.
    if (!gearbox || !dropdown) return;
    // This is the inverse of kByOption in GetGearbox and must change together with it: Manual
    // shows option 2, and option 2 writes Manual.
    switch (gearbox->transmissionType) {
    case Transmission::Manual: dropdown->setValueWithoutNotify(2); break;
    case Transmission::Automatic: dropdown->setValueWithoutNotify(0); break;
    case Transmission::Automatic_DNRP: dropdown->setValueWithoutNotify(1); break;
    }
}

void VEKO_UI_SetGearbox::GetGearbox(int index) {
    static constexpr Transmission kByOption[] = {Transmission::Automatic, Transmission::Automatic_DNRP,
                                                 Transmission::Manual};
    // Guards the array access below; its upper bound must follow the length of kByOption.
    if (index < 0 || index > 2) return;
    SetTransmission(VEKOSceneManager(), kByOption[index]);
}

void VEKO_UI_SetGearbox::SwitchAutomatic() { SetTransmission(VEKOSceneManager(), Transmission::Automatic); }
void VEKO_UI_SetGearbox::SwitchDNRP() { SetTransmission(VEKOSceneManager(), Transmission::Automatic_DNRP); }
void VEKO_UI_SetGearbox::SwitchManual() { SetTransmission(VEKOSceneManager(), Transmission::Manual); }

PLATFORM_REGISTER_COMPONENT(VEKO_UI_SetGearbox, VEKO_UIComponent) {}
