/*
 * Sends the player's car to the showroom when it enters the zone, then hides the marker and waits
 * for the car to move away before arming again. m_used divides the work: entering acts only while
 * it is false, the frame check only while it is true.
 */
#include "Customization/VEKO_CustomizationTrigger.h"

#include "Customization/VEKO_CustomizationDemo.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIShow.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

using veko_ui::SetShown;

void VEKO_CustomizationTrigger::onTriggerEnter(platform::Collider& other) {
    // Blocks further entries until rearmed, for instance when another collider of the same car
    // enters.
    if (m_used) return;
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>();
    if (!car || !car->Customizer()) return;
    // Only the player's own car: a passing AI car must not take the showroom.
    VEKO_SceneManager* scene = VEKOSceneManager();
    if (!scene || scene->activePlayerVehicle.get() != car) return;
    VEKO_CustomizationDemo* demo = VEKO_CustomizationDemo::Instance();
    if (!demo) {
        platform::Log::error("VEKO_CustomizationDemo couldn't be found in the scene.");
        return;
    }
    demo->EnableCustomization(car);
    SetShown(trigger.get(), false);
    vehicle = car;
    m_used = true;
}

void VEKO_CustomizationTrigger::onFrame() {
    if (!m_used) return;
    platform::Object* marker = trigger.get();
    const VEKO_CarController* car = vehicle.get();
    // A car that is gone (changed, destroyed) can never drive 30 m away.
    if (car && marker && !marker->activeSelf() &&
        (car->transform().position() - marker->position()).magnitude() < REARM_DISTANCE)
        return;
    // Reached when the car or marker is gone, the marker is already active again, or the car is at
    // least REARM_DISTANCE from the marker.
    SetShown(marker, true);
    vehicle = nullptr;
    m_used = false;
}

PLATFORM_REGISTER_COMPONENT(VEKO_CustomizationTrigger, VEKO_GenericComponent) {
    t.field("trigger", &VEKO_CustomizationTrigger::trigger);
}
