/*
 * Passes a car that enters the zone to VEKO::Transport together with the destination's pose.
 */
#include "Demo/VEKO_Teleporter.h"

#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

void VEKO_Teleporter::onTriggerEnter(platform::Collider& other) {
    if (other.isTrigger()) return;
    const platform::Object* destination = spawnPoint.get();
    if (!destination) return;
    // The collider may sit on a child object, so the car is searched upwards. The destination's
    // full rotation is passed on, tilt included.
    if (VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>())
        VEKO::Transport(car, destination->position(), destination->rotation());
}

PLATFORM_REGISTER_COMPONENT(VEKO_Teleporter, VEKO_GenericComponent) {
    t.field("spawnPoint", &VEKO_Teleporter::spawnPoint);
}
