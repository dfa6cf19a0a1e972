/*
 * Runs a car part through its states: held, loose, broken and repaired. OnCreate moves the pivot,
 * records the joint and then locks it; OnCollision lowers the strength and CheckJoint turns the
 * new value into a state change; OnRepair rebuilds the recorded state. SetHeld and SetConstraint
 * are the two switches these steps share, one for body, joint and colliders, the other for the
 * tilt constraint. The frame and physics callbacks run what follows such a change: the hide
 * countdown, the torque on a loose part and the short interpolation after a repair.
 */
#include "Others/VEKO_DetachablePart.h"

#include "Data Assets/VEKO_Settings.h"
#include "Others/VEKO_BodyTilt.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/ParentConstraint.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <utility>

using platform::Vec3;

float VEKO_DetachablePart::DamageMultiplier(DetachablePartType type) {
    switch (type) {
    case DetachablePartType::Hood: return 1.0f;
    case DetachablePartType::Trunk: return 1.2f;
    case DetachablePartType::Door: return 0.8f;
    case DetachablePartType::Bumper_F: return 1.5f;
    case DetachablePartType::Bumper_R: return 1.5f;
    case DetachablePartType::Other: return 1.0f;
    }
    return 1.0f;
}

platform::ConfigurableJoint* VEKO_DetachablePart::Joint() {
    if (!joint) joint = object().getComponent<platform::ConfigurableJoint>();
    return joint.get();
}

platform::Rigidbody* VEKO_DetachablePart::Rigid() {
    if (!rigid) rigid = object().getComponent<platform::Rigidbody>();
    return rigid.get();
}

platform::Collider* VEKO_DetachablePart::FirstCollider() const {
    for (const auto& collider : partColliders)
        if (collider) return collider.get();
    return nullptr;
}

namespace {
void SetLayerRecursively(platform::Object& object, int layer) {
    object.setLayer(layer);
    for (size_t i = 0; i < object.childCount(); ++i) SetLayerRecursively(*object.child(i), layer);
}
} // namespace

// The order matters: the pivot moves before the constraint offsets, the centre of mass and the
// joint record are taken from the pose, and partColliders is filled before SetHeld walks it.
void VEKO_DetachablePart::OnCreate() {
    VEKO_Component::OnCreate();
    platform::ConfigurableJoint* j = Joint();
    if (!j) {
        platform::Log::warning("Configurable Joint not found for " + object().name() + "!");
        setEnabled(false);
        return;
    }
    VEKO_CarController* car = CarController();
    if (!j->connected() && car) j->setConnectedBody(car->Rigid());
    Repivot();
    AddConstraint();
    orgStrength = strength;

    VEKO_Settings* settings = VEKOSettings();
    const int bodyLayer = settings ? platform::Layers::nameToLayer(settings->VEKOLayer) : -1;
    partColliders.clear();
    for (platform::Collider* collider : object().getComponentsInChildren<platform::Collider>(true)) {
        partColliders.emplace_back(collider);
        // The mask has one bit per layer: a body layer of 3 adds 1u << 3 = 8 and leaves the other
        // bits alone.
        if (bodyLayer >= 0) collider->excludeLayers |= 1u << bodyLayer;
    }
    if (platform::Rigidbody* body = Rigid(); body && COM) body->setCenterOfMass(object().inverseTransformPoint(COM->position()));

    // Must come before LockPart: a record taken afterwards would hold Locked motions, and
    // RestoreMotions could never let the part swing.
    jointProperties.GetProperties(*j);
    if (lockAtStart) {
        VEKO_Joint::LockPart(*j);
        SetHeld(true);
    }
    const int partLayer = settings ? platform::Layers::nameToLayer(settings->VEKODetachablePartLayer) : -1;
    if (partLayer >= 0) SetLayerRecursively(object(), partLayer);
}

void VEKO_DetachablePart::AddConstraint() {
    VEKO_CarController* car = CarController();
    VEKO_BodyTilt* tilt = car ? car->object().getComponentInChildren<VEKO_BodyTilt>(true) : nullptr;
    platform::Object* tiltRoot = tilt ? tilt->_tiltRoot() : nullptr;
    // Without the lean add-on the part hangs on its joint alone.
    if (!tiltRoot) return;
    constraint = object().addComponent<platform::ParentConstraint>();
    // The offsets are taken from the poses now: the part stays where it hangs.
    constraint->addSource({tiltRoot, 1.0f});
    constraint->constraintActive = true;
}

void VEKO_DetachablePart::SetHeld(bool held) {
    if (platform::Rigidbody* body = Rigid()) body->setKinematic(held);
    if (platform::ConfigurableJoint* j = Joint()) j->setEnabled(!held);
    for (const auto& collider : partColliders)
        if (collider) collider->setEnabled(!held);
}

// Does nothing on a car without a tilt root, where AddConstraint left the Ref empty.
void VEKO_DetachablePart::SetConstraint(bool active) {
    if (platform::ParentConstraint* c = constraint.get()) c->constraintActive = active;
}

// Needs a joint, so OnCreate calls it after its own null test. Inactive children are not recorded
// and shift along with the origin.
void VEKO_DetachablePart::Repivot() {
    platform::ConfigurableJoint* j = Joint();
    platform::Object& self = object();
    const Vec3 hinge = self.transformPoint(j->anchor);
    // Active children keep their world positions while the origin moves onto
    // the hinge; the part's rotation and scale stay, so their local rotations
    // and scales hold as they are (no parking object in the scene, whose
    // roots every part would otherwise walk).
    std::vector<std::pair<platform::Object*, Vec3>> moved;
    for (size_t i = 0; i < self.childCount(); ++i)
        if (platform::Object* child = self.child(i); child->activeSelf()) moved.emplace_back(child, child->position());
    self.setPosition(hinge);
    for (const auto& [child, position] : moved) child->setLocalPosition(self.inverseTransformPoint(position));
    // Only children keep their poses: a part shows its geometry on children.
    j->anchor = Vec3();
    // Automatic anchoring is turned off so that the hinge written next stays. It is given in the
    // connected body's frame, or in world space when there is no such body.
    j->autoConfigureConnectedAnchor = false;
    if (platform::Rigidbody* other = j->connected()) j->connectedAnchor = other->object().inverseTransformPoint(hinge);
    else j->connectedAnchor = hinge;
}

void VEKO_DetachablePart::OnCollision(float impulse) {
    if (!enabled() || broken) return;
    const float weight = useDamageWeighting ? DamageMultiplier(partType) : 1.0f;
    // With the default values a front bumper hit of impulse 8 costs 8 × 5 × 1.5 = 60 and leaves
    // 40, which is loose; a second one is clamped at 0, which detaches the part.
    strength = std::max(0.0f, strength - impulse * 5.0f * weight);
    CheckJoint();
}

void VEKO_DetachablePart::CheckJoint() {
    if (broken) return;
    platform::ConfigurableJoint* j = Joint();
    // Tested before the loose point, because with the default points a strength low enough to
    // detach passes that test too. A part that is not detachable falls through to it.
    if (isDetachable && strength <= static_cast<float>(detachPoint)) {
        broken = true;
        // SetHeld(false) switches the joint on as well, so the disabling below has to come after
        // it.
        SetHeld(false);
        if (j) VEKO_Joint::LoosePart(*j);
        if (j) j->setEnabled(false); // free on every axis: nothing holds it any more
        object().setParent(nullptr, true);
        // A negative deactiveAfterSeconds leaves the timer off, so the part is not hidden.
        m_hideTimer = deactiveAfterSeconds;
        SetConstraint(false);
        return;
    }
    if (strength <= static_cast<float>(loosePoint)) {
        if (j) jointProperties.RestoreMotions(*j);
        SetHeld(false);
        // The constraint holds every axis: a loose part swings on its joint alone.
        SetConstraint(false);
    }
}

void VEKO_DetachablePart::onFrame() {
    if (m_hideTimer >= 0.0f) {
        m_hideTimer -= platform::Time::deltaTime();
        if (m_hideTimer < 0.0f && broken) object().setActive(false);
    }
    if (broken || addTorqueAfterLoose == Vec3() || strength > static_cast<float>(loosePoint)) return;
    if (platform::Rigidbody* body = Rigid()) {
        // The local z speed keeps its sign: an addTorqueAfterLoose of (10, 0, 0) gives 200 at 20
        // m/s forward and -200 at the same speed in reverse.
        const float s = object().inverseTransformDirection(body->velocity()).z;
        body->addRelativeTorque(addTorqueAfterLoose * s);
    }
}

// Counts up from the 0 set by OnRepair: the first step turns interpolation on, the second turns it
// off and puts the counter back to -1, which means idle.
void VEKO_DetachablePart::onPhysicsStep() {
    if (m_interpolationSteps < 0) return;
    platform::Rigidbody* body = Rigid();
    if (m_interpolationSteps == 0 && body) body->setInterpolation(platform::RigidbodyInterpolation::Interpolate);
    if (m_interpolationSteps == 1 && body) body->setInterpolation(platform::RigidbodyInterpolation::None);
    m_interpolationSteps = m_interpolationSteps >= 1 ? -1 : m_interpolationSteps + 1;
}

void VEKO_DetachablePart::OnRepair() {
    broken = false;
    strength = orgStrength;
    m_hideTimer = -1.0f;
    platform::ConfigurableJoint* j = Joint();
    if (!j) {
        j = object().addComponent<platform::ConfigurableJoint>();
        joint = j;
    }
    // Writes the authored motions too, so LockPart has to follow it.
    jointProperties.SetProperties(*j);
    VEKO_Joint::LockPart(*j);
    SetHeld(lockAtStart);
    if (platform::Rigidbody* body = Rigid()) {
        // Whatever speed the fall left must not fight the joint.
        body->setVelocity(Vec3());
        body->setAngularVelocity(Vec3());
    }
    if (!object().activeSelf()) object().setActive(true);
    // Switched on only after SetProperties has put the part back in the pose from which the
    // constraint's offsets were taken.
    SetConstraint(true);
    m_interpolationSteps = 0;
}

PLATFORM_REGISTER_ENUM(VEKO_DetachablePart::DetachablePartType, "Hood", "Trunk", "Door", "Bumper_F", "Bumper_R", "Other");

PLATFORM_REGISTER_COMPONENT(VEKO_DetachablePart, VEKO_Component) {
    t.field("joint", &VEKO_DetachablePart::joint);
    t.field("rigid", &VEKO_DetachablePart::rigid);
    t.field("COM", &VEKO_DetachablePart::COM);
    t.field("partType", &VEKO_DetachablePart::partType);
    t.field("lockAtStart", &VEKO_DetachablePart::lockAtStart);
    t.field("strength", &VEKO_DetachablePart::strength);
    t.field("isDetachable", &VEKO_DetachablePart::isDetachable);
    t.field("loosePoint", &VEKO_DetachablePart::loosePoint);
    t.field("detachPoint", &VEKO_DetachablePart::detachPoint);
    t.field("deactiveAfterSeconds", &VEKO_DetachablePart::deactiveAfterSeconds);
    t.field("addTorqueAfterLoose", &VEKO_DetachablePart::addTorqueAfterLoose);
    t.field("useDamageWeighting", &VEKO_DetachablePart::useDamageWeighting);
    t.field("broken", &VEKO_DetachablePart::broken);
}
