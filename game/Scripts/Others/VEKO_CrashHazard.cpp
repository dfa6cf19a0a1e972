/*
 * Hangs a hazard on a hinge made at start and drives its body on every physics step. onStart
 * creates a fixed body at the hinge point and ties the object's joint to it; onPhysicsStep then
 * hands the hazard's body and the running time to Drive, where derived machines apply their
 * forces.
 */
#include "Others/VEKO_CrashHazard.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Joints.h"
#include "platform/time/Time.h"

void VEKO_CrashHazard::onStart() {
    rigid = object().getComponent<platform::Rigidbody>();
    // Without a hinge point the object's own pose becomes the pivot.
    const platform::Object* point = hingePoint ? hingePoint.get() : &object();
    platform::Object* made = platform::Runtime::current().createObject("Hinge_" + object().name());
    made->setPositionAndRotation(point->position(), point->rotation());
    auto* body = made->addComponent<platform::Rigidbody>();
    // Kinematic, so the joint's pull cannot move the pivot.
    body->setKinematic(true);
    body->setUseGravity(false);
    hinge = made;

    auto* joint = object().getComponent<platform::ConfigurableJoint>();
    if (!joint) {
        platform::Log::info(object().name() + ": Configurable Joint not found! Add a Configurable Joint configured "
                                              "for this machine's hinge.");
        // Only a machine that needs its joint is switched off; others go on being driven without
        // one.
        if (NeedsJoint()) setEnabled(false);
        return;
    }
    // Turned off so that the connected anchor set below stays in force.
    joint->autoConfigureConnectedAnchor = false;
    // The hinge body's origin is the pivot; the joint's own anchor sits there too.
    joint->anchor = object().inverseTransformPoint(made->position());
    joint->setConnectedBody(body);
    joint->connectedAnchor = platform::Vec3();
}

void VEKO_CrashHazard::onPhysicsStep() {
    if (platform::Rigidbody* body = rigid.get()) Drive(*body, platform::Time::time());
}

PLATFORM_REGISTER_COMPONENT(VEKO_CrashHazard, VEKO_GenericComponent) {
    t.field("hingePoint", &VEKO_CrashHazard::hingePoint);
    t.field("rigid", &VEKO_CrashHazard::rigid);
}
