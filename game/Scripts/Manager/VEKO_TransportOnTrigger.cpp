/*
 * Turns a solid collider entering the trigger into a car move: finds the car above it, picks the
 * arrival rotation and hands both to VEKO::Transport.
 */
#include "Manager/VEKO_TransportOnTrigger.h"

#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

using namespace platform;

void VEKO_TransportOnTrigger::onTriggerEnter(Collider& other) {
    if (other.isTrigger()) return;
    // The collider that enters may sit on a child object, so the car is looked up through its
    // parents.
    VEKO_CarController* car = other.getComponentInParent<VEKO_CarController>();
    if (!car) return;
    const Object* target = transportToHere.get();
    if (!target) {
        Log::warning("VEKO_TransportOnTrigger on " + object().name() + " has no transportToHere target");
        return;
    }
    // With resetRotation off, only the position comes from the target.
    const Quat rotation = resetRotation ? target->rotation() : car->transform().rotation();
    VEKO::Transport(car, target->position(), rotation, resetVelocity);
}

PLATFORM_REGISTER_COMPONENT(VEKO_TransportOnTrigger, VEKO_GenericComponent) {
    t.field("transportToHere", &VEKO_TransportOnTrigger::transportToHere);
    t.field("resetVelocity", &VEKO_TransportOnTrigger::resetVelocity);
    t.field("resetRotation", &VEKO_TransportOnTrigger::resetRotation);
}
