/*
 * Merges an on-screen button and a polled input action into one horn flag, which SoundsHorn then
 * ties to the active player vehicle. Each source keeps its own held state, so letting go of one
 * does not silence a horn the other still holds.
 */
#include "HornCarScript.h"

#include "Inputs/VEKO_InputManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputActionAsset.h"

void HornCarScript::PressHornCar() {
    m_buttonHeld = true;
    hornCar = true;
}

void HornCarScript::ReleaseHornCar() {
    m_buttonHeld = false;
    hornCar = m_keyHeld;
}

void HornCarScript::onDisable() {
    // If the key is still down when frames resume, onFrame finds it differs from m_keyHeld and
    // sets the horn again.
    m_buttonHeld = m_keyHeld = false;
    hornCar = false;
}

// The key is read each frame so that a rebinding of the action applies at once.
void HornCarScript::onFrame() {
    VEKO_InputManager* input = VEKO_InputManager::Existing();
    platform::InputActionAsset* asset = input ? input->inputActionsInstance.get() : nullptr;
    platform::InputAction* action = asset ? asset->findAction(HORN_ACTION) : nullptr;
    // A missing manager, asset or action counts as a released key.
    const bool held = action && action->isPressed();
    if (held == m_keyHeld) return;
    m_keyHeld = held;
    hornCar = m_keyHeld || m_buttonHeld;
}

HornCarScript* HornCarScript::FindFirst() { return platform::Runtime::current().findFirstOfType<HornCarScript>(); }

bool HornCarScript::SoundsHorn(const VEKO_CarController* car) const {
    if (!hornCar || !car) return false;
    VEKO_SceneManager* scene = VEKO_SceneManager::Existing();
    return scene && scene->activePlayerVehicle.get() == car;
}

PLATFORM_REGISTER_COMPONENT(HornCarScript, platform::Component) { t.field("hornCar", &HornCarScript::hornCar); }
