/*
 * Couples a trailer to a car through its ConfigurableJoint and steers its wheels against sideways
 * slip. onStart saves the joint's authored motions, then hitches to the car the joint was
 * connected to or puts the trailer in its unhitched state; AttachTrailer applies the saved motions
 * and Unhitch frees them. The physics step reads attached back from the joint, sets brakes and
 * counters jack-knifing, while the frame step runs down the hitch cooldown, aligns the wheels and
 * tells the lights which car tows them.
 */
#include "Others/VEKO_TrailerController.h"

#include "Base/VEKO_GetBounds.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Checked against squared magnitudes, so 0.01 stands for 0.1 m/s and 0.1 rad/s.
constexpr float kRestSpeed2 = 0.01f;        // (m/s)² and (rad/s)² under which the trailer rests
constexpr float kSteerShiftSideways = 0.01f; // m toward local -x per degree of steer
constexpr float kSteerShiftAlong = 0.015f;   // m along the trailer per degree of steer

} // namespace

// ---- joint motions -----------------------------------------------------------

void VEKO_TrailerController::JointRestrictions::Get(const ConfigurableJoint& joint) {
    motionX = joint.xMotion;
    motionY = joint.yMotion;
    motionZ = joint.zMotion;
    angularMotionX = joint.angularXMotion;
    angularMotionY = joint.angularYMotion;
    angularMotionZ = joint.angularZMotion;
}

void VEKO_TrailerController::JointRestrictions::Set(ConfigurableJoint& joint) const {
    joint.xMotion = motionX;
    joint.yMotion = motionY;
    joint.zMotion = motionZ;
    joint.angularXMotion = angularMotionX;
    joint.angularYMotion = angularMotionY;
    joint.angularZMotion = angularMotionZ;
}

// With all six motions free the joint constrains nothing, so it can stay on the trailer while no
// car is connected.
void VEKO_TrailerController::JointRestrictions::Reset(ConfigurableJoint& joint) {
    joint.xMotion = joint.yMotion = joint.zMotion = Motion::Free;
    joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = Motion::Free;
}

// ---- lookups -----------------------------------------------------------------

Rigidbody* VEKO_TrailerController::Rigid() {
    if (_Rigid.missing()) _Rigid = getComponent<Rigidbody>();
    return _Rigid.get();
}

ConfigurableJoint* VEKO_TrailerController::Joint() {
    if (_Joint.missing()) _Joint = getComponent<ConfigurableJoint>();
    return _Joint.get();
}

Vec3 VEKO_TrailerController::CenterPosition() {
    // The bounds are measured once and the centre is kept as a child object, so later calls follow
    // the trailer without measuring again.
    if (_centerPosition.missing()) {
        const Vec3 centre = VEKO_GetBounds::GetBoundsCenter(object());
        Object* marker = object().scene()->createObject("_CenterPosition", &object());
        marker->setPositionAndRotation(centre, object().rotation());
        _centerPosition = marker;
    }
    return _centerPosition->position();
}

Object* VEKO_TrailerController::TrailerConnectionPoint() {
    if (_trailerConnectionPoint.missing()) {
        Object* point = object().scene()->createObject("VEKO_TrailerConnectionPoint", &object());
        point->setLocalPosition(Vec3::zero());
        point->setLocalRotation(Quat::identity());
        _trailerConnectionPoint = point;
    }
    Object* point = _trailerConnectionPoint.get();
    // A point within 0.00001 m of the trailer's origin counts as not placed and moves to the
    // attacher; one placed elsewhere is left alone.
    if (point->localPosition().sqrMagnitude() < 1e-10f)
        if (const VEKO_TrailerAttacher* own = attacher.get()) point->setPosition(own->object().position());
    return point;
}

void VEKO_TrailerController::GetAllLights() {
    allLights.clear();
    for (VEKO_Light* light : object().getComponentsInChildren<VEKO_Light>(true)) allLights.emplace_back(light);
}

// ---- hitch -------------------------------------------------------------------

bool VEKO_TrailerController::AttachTrailer(VEKO_CarController* vehicle) {
    if (!vehicle) {
        Log::warning(displayText() + ": AttachTrailer needs a car");
        return false;
    }
    // The refusals all come before the first change, so a failed hitch leaves the car, the joint
    // and the timer as they were. The cooldown keeps a trailer that was just released from being
    // hitched again at once.
    if (attached || timer > 0.0f) return false;
    ConfigurableJoint* joint = Joint();
    Rigidbody* carBody = vehicle->Rigid();
    if (!joint || !carBody) {
        Log::error(displayText() + ": cannot hitch without a hitch joint on the trailer and a body on the car");
        return false;
    }
    carController = vehicle;
    timer = kHitchCooldown;
    if (VEKO_OtherAddons* registry = vehicle->OtherAddonsManager())
        if (VEKO_TrailerAttacher* carAttacher = registry->TrailAttacher()) carAttacher->attachedTrailer = this;
    joint->setConnectedBody(carBody);
    joint->autoConfigureConnectedAnchor = false;
    // Only the distance along the car is kept: a hitch point at (0.1, 0.5, -2.4) in the car's
    // frame gives the anchor (0, 0, -2.4).
    const Vec3 hitch = vehicle->object().inverseTransformPoint(TrailerConnectionPoint()->position());
    joint->connectedAnchor = Vec3(0, 0, hitch.z);
    // Brings back the authored motions, which the last Unhitch had freed.
    jointRestrictions.Set(*joint);
    attached = true;
    ShowLegs(false);
    // A kinematic body ignores joint forces and would not follow the car.
    if (Rigidbody* body = Rigid()) body->setKinematic(false);
    return true;
}

void VEKO_TrailerController::DetachTrailer() {
    // Leaves only when both signs of a hitch are gone, so a call on a loose trailer does not
    // restart the cooldown.
    if (!attached && carController.missing()) return;
    Unhitch();
}

void VEKO_TrailerController::Unhitch() {
    // The car's record is cleared only while it still names this trailer; one that names another
    // trailer stays.
    if (VEKO_CarController* car = carController.get())
        if (VEKO_OtherAddons* registry = car->OtherAddonsManager())
            if (VEKO_TrailerAttacher* carAttacher = registry->TrailAttacher())
                if (carAttacher->attachedTrailer.get() == this) carAttacher->attachedTrailer = nullptr;
    carController = nullptr;
    timer = kHitchCooldown;
    if (ConfigurableJoint* joint = Joint()) {
        joint->setConnectedBody(nullptr);
        joint->autoConfigureConnectedAnchor = false;
        joint->connectedAnchor = Vec3::zero();
        JointRestrictions::Reset(*joint);
    }
    attached = false;
    ShowLegs(true);
}

void VEKO_TrailerController::ShowLegs(bool shown) {
    if (Object* l = legs.get()) l->setActive(shown);
}

// ---- steps -------------------------------------------------------------------

void VEKO_TrailerController::onStart() {
    ConfigurableJoint* joint = Joint();
    Rigidbody* authored = nullptr;
    if (joint) {
        // Has to run before Unhitch, whose Reset frees the motions; read after that, each later
        // hitch would be loose.
        jointRestrictions.Get(*joint);
        // Read before the connection is cleared below, as it tells which car the trailer starts
        // behind.
        authored = joint->connected();
        joint->configuredInWorldSpace = true;
        joint->autoConfigureConnectedAnchor = false;
        joint->connectedAnchor = Vec3::zero();
        joint->setConnectedBody(nullptr);
    }
    VEKO_CarController* car = authored ? authored->object().getComponent<VEKO_CarController>() : nullptr;
    if (car)
        AttachTrailer(car);
    else
        Unhitch();
    GetAllLights();
}

// Angle of the trailer's forward axis in the car's frame: 0 in line, positive toward the car's +x.
// A direction of (0.5, 0, 0.866) gives about 30 degrees, and atan2 keeps the sign over the full
// turn.
float VEKO_TrailerController::SwingAngle() {
    const VEKO_CarController* car = carController.get();
    if (!car) return 0.0f;
    const Vec3 local = car->object().inverseTransformDirection(object().forward());
    return std::atan2(local.x, local.z) * math::RAD2DEG;
}

// Opposes the swing in proportion to the excess: with a limit of 45, a swing of 60 gives -15 times
// the gain, -60 gives +15 times the gain, and 45 gives 0.
float VEKO_TrailerController::JackKnifeAcceleration(float swingDegrees, float maxAngleDegrees) {
    const float excess = std::fabs(swingDegrees) - maxAngleDegrees;
    if (excess <= 0.0f) return 0.0f;
    return swingDegrees > 0.0f ? -kJackKnifeGain * excess : kJackKnifeGain * excess;
}

void VEKO_TrailerController::onPhysicsStep() {
    const ConfigurableJoint* joint = Joint();
    // The joint decides, so a connection lost by other means than Unhitch is noticed at the next
    // step.
    attached = joint && joint->connected();
    Rigidbody* body = Rigid();
    if (attached && body)
        if (const Object* marker = COM.get()) {
            const Vec3 local = object().inverseTransformPoint(marker->position());
            // Written only when the marker has moved more than 0.00001 m from the body's present
            // centre of mass.
            if ((body->centerOfMass() - local).sqrMagnitude() >= 1e-10f) body->setCenterOfMass(local);
        }

    const bool towed = attached && carController.get();
    for (TrailerWheel& wheel : trailerWheels)
        if (WheelCollider* w = wheel.wheelCollider.get()) {
            // A trailer has no drive: towed, its wheels roll free.
            w->motorTorque = 0.0f;
            w->brakeTorque = towed ? 0.0f : kParkedBrakeTorque;
        }

    if (!carController.get() || !body) return;
    const float push = JackKnifeAcceleration(SwingAngle(), maxAngle);
    if (push != 0.0f) {
        // Acceleration mode makes the correction independent of the trailer's inertia. The damping
        // acts on the whole angular velocity, once per step, for as long as the swing is past the
        // limit.
        body->addTorque(object().up() * push, ForceMode::Acceleration);
        body->setAngularVelocity(body->angularVelocity() * kJackKnifeDamping);
    }
}

void VEKO_TrailerController::onFrame() {
    if (const Rigidbody* body = Rigid())
        isSleeping = body->velocity().sqrMagnitude() < kRestSpeed2 && body->angularVelocity().sqrMagnitude() < kRestSpeed2;
    if (timer > 0.0f) timer -= Time::deltaTime();
    // The last subtraction can overshoot: 0.01 s left and a frame of 0.02 s give -0.01, which
    // becomes 0.
    timer = math::clamp(timer, 0.0f, kHitchCooldown);
    AlignWheels();
    // Handed on each frame, null included, so the lights follow both hitching and unhitching.
    VEKO_CarController* car = carController.get();
    for (const Ref<VEKO_Light>& l : allLights)
        if (VEKO_Light* light = l.get()) light->SetCarController(car);
}

void VEKO_TrailerController::AlignWheels() {
    // A resting trailer keeps its steer angles and model poses.
    if (isSleeping || trailerWheels.empty()) return;
    const Rigidbody* body = Rigid();
    const float forwardSpeed = body ? Vec3::dot(body->velocity(), object().forward()) : 0.0f;
    float sum = 0.0f;
    int count = 0;
    for (TrailerWheel& wheel : trailerWheels) {
        WheelCollider* w = wheel.wheelCollider.get();
        if (!w) continue;
        if (Object* model = wheel.wheelModel.get()) {
            Vec3 p;
            Quat q;
            w->getWorldPose(p, q);
            model->setPositionAndRotation(p, q);
        }
        if (!wheel.steering) continue;
        WheelHit hit;
        if (w->getGroundHit(hit)) {
            // The sign turns over when the trailer is not moving forward, standing still included.
            const float slip = forwardSpeed > 0.0f ? hit.sidewaysSlip : -hit.sidewaysSlip;
            sum += slip;
        }
        // A steered wheel off the ground counts with no slip: 0.4 on one wheel and the other in
        // the air average 0.2.
        ++count;
    }
    // Without a steered wheel there is nothing to turn, and the mean below would divide by zero.
    if (count == 0) return;
    for (TrailerWheel& wheel : trailerWheels) {
        WheelCollider* w = wheel.wheelCollider.get();
        if (!w || !wheel.steering) continue;
        // Captured before the first shift; offsets are taken from this rest position, so they do
        // not pile up from frame to frame.
        if (wheel.localPosition.sqrMagnitude() == 0.0f) wheel.localPosition = w->object().localPosition();
        // The mean slip is added to the present angle, so the wheel goes on turning until the slip
        // fades or the limit is reached.
        w->steerAngle = math::clamp(w->steerAngle + sum / count, -wheel.maxSteerAngle, wheel.maxSteerAngle);
        const Vec3& rest = wheel.localPosition;
        const float a = w->steerAngle;
        // Wheels on opposite sides shift in opposite directions along the trailer. At 10 degrees a
        // wheel resting at x = 1 moves to x = 0.9 and 0.15 m back, one at x = -1 to x = -1.1 and
        // 0.15 m forward.
        const float along = rest.x >= 0.0f ? -kSteerShiftAlong * a : kSteerShiftAlong * a;
        w->object().setLocalPosition(Vec3(rest.x - kSteerShiftSideways * a, rest.y, rest.z + along));
    }
}

PLATFORM_REGISTER_STRUCT(VEKO_TrailerController::TrailerWheel) {
    t.field("wheelCollider", &VEKO_TrailerController::TrailerWheel::wheelCollider);
    t.field("wheelModel", &VEKO_TrailerController::TrailerWheel::wheelModel);
    t.field("steering", &VEKO_TrailerController::TrailerWheel::steering);
    t.field("maxSteerAngle", &VEKO_TrailerController::TrailerWheel::maxSteerAngle);
    // A non-zero value loaded here is taken as the rest position, and AlignWheels then captures
    // none.
    t.field("localPosition", &VEKO_TrailerController::TrailerWheel::localPosition);
}

PLATFORM_REGISTER_STRUCT(VEKO_TrailerController::JointRestrictions) {
    t.field("motionX", &VEKO_TrailerController::JointRestrictions::motionX);
    t.field("motionY", &VEKO_TrailerController::JointRestrictions::motionY);
    t.field("motionZ", &VEKO_TrailerController::JointRestrictions::motionZ);
    t.field("angularMotionX", &VEKO_TrailerController::JointRestrictions::angularMotionX);
    t.field("angularMotionY", &VEKO_TrailerController::JointRestrictions::angularMotionY);
    t.field("angularMotionZ", &VEKO_TrailerController::JointRestrictions::angularMotionZ);
}

// onStart overwrites two of these fields: jointRestrictions from the joint, if there is one, and
// allLights from the lights found among the children.
PLATFORM_REGISTER_COMPONENT(VEKO_TrailerController, VEKO_GenericComponent) {
    t.field("carController", &VEKO_TrailerController::carController);
    t.field("trailerWheels", &VEKO_TrailerController::trailerWheels);
    t.field("COM", &VEKO_TrailerController::COM);
    t.field("legs", &VEKO_TrailerController::legs);
    t.field("attacher", &VEKO_TrailerController::attacher);
    t.field("attached", &VEKO_TrailerController::attached);
    t.field("manualSetCameraDistanceAndHeight", &VEKO_TrailerController::manualSetCameraDistanceAndHeight);
    t.field("TPSDistance", &VEKO_TrailerController::TPSDistance);
    t.field("TPSHeight", &VEKO_TrailerController::TPSHeight);
    t.field("maxAngle", &VEKO_TrailerController::maxAngle);
    t.field("jointRestrictions", &VEKO_TrailerController::jointRestrictions);
    t.field("allLights", &VEKO_TrailerController::allLights);
}
