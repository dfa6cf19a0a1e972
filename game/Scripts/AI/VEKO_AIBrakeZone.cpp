/*
 * Writes itself into the AI driver's currentBrakeZone while the car is inside and has the driver
 * clear it on leaving. The driver reads targetSpeed from there in its own physics step.
 */
#include "AI/VEKO_AIBrakeZone.h"

#include "AI/VEKO_AI.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

using namespace platform;

void VEKO_AIBrakeZone::onCreate() { trigger = getComponent<Collider>(); }

// Sets carPosition only when a driver is found, so callers must test the result before using it.
VEKO_AI* VEKO_AIBrakeZone::DriverOf(Collider& other, Vec3& carPosition) {
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>(true);
    VEKO_OtherAddons* registry = car ? car->OtherAddonsManager() : nullptr;
    VEKO_AI* ai = registry ? registry->AI() : nullptr;
    if (ai) carPosition = car->object().position();
    return ai;
}

void VEKO_AIBrakeZone::onTriggerStay(Collider& other) {
    if (!enabled()) return;
    Vec3 carPosition;
    VEKO_AI* ai = DriverOf(other, carPosition);
    const Collider* zone = trigger.get();
    // Touching the trigger is not enough: the car's own position must lie within the collider's
    // bounds.
    if (ai && zone && zone->bounds().contains(carPosition)) ai->currentBrakeZone = this;
}

void VEKO_AIBrakeZone::onTriggerExit(Collider& other) {
    if (!enabled()) return;
    Vec3 carPosition;
    if (VEKO_AI* ai = DriverOf(other, carPosition)) ai->ExitedBrakeZone();
}

PLATFORM_REGISTER_COMPONENT(VEKO_AIBrakeZone, VEKO_GenericComponent) {
    t.field("targetSpeed", &VEKO_AIBrakeZone::targetSpeed);
}
