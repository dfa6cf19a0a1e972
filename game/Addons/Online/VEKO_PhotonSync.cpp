/*
 * Keeps a networked car alike on every player's machine. The owner's component writes the car's
 * controls, drivetrain and motion into the view's stream. A remote copy checks each message, keeps
 * it as the last received state and works out a predicted pose, then on every physics step pulls
 * its body towards that pose and overrides the car's modules with the received values. Paint,
 * rims, suspension, siren and number plate travel apart from the stream, as calls accepted only
 * from the owner. Creation finds the car, enabling seeds the targets from its present pose, and
 * start binds the view before sending the looks. A small helper on each wheel of a copy adds
 * torque to bring its speed to the sent one.
 */
#include "game/Addons/Online/VEKO_PhotonSync.h"

#include "Inputs/VEKO_Inputs.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_CustomizationManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_RimManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_BodyTilt.h"
#include "NumberPlates.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/RoomClient.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/TextMesh.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {
using GearState = VEKO_Gearbox::GearState;

// Bounds of what a sane car can send; anything past them is a forged or broken message.
constexpr int kMaxDifferentials = 16;
// The two count limits are tested before any list is sized from a received count, so a message
// cannot demand a huge allocation.
constexpr int kMaxWheels = 32;
constexpr int kMaxGear = 64;
constexpr float kMaxRPM = 100000.0f;        // rpm, engine and wheels
constexpr float kMaxTorque = 1.0e6f;        // N·m, differential outputs
constexpr float kMaxCoordinate = 100000.0f; // m from the scene's origin
constexpr float kMaxSpeed = 500.0f;         // m/s
constexpr float kMaxSpin = 200.0f;          // rad/s
constexpr float kInputSlack = 0.001f;       // rounding past an input's range
constexpr double kLookDelay = 0.02;         // s of scaled time before a look applies

// Unscoped, so a kind passes as the plain int that DelayedApply and ApplyLook take.
enum LookKind { kPaint, kRims, kSuspension, kSiren };

bool finite(float v) { return std::isfinite(v); }
// The bound itself is allowed; NaN and infinity fail.
bool within(float v, float bound) { return finite(v) && std::fabs(v) <= bound; }
bool within(const Vec3& v, float bound) { return within(v.x, bound) && within(v.y, bound) && within(v.z, bound); }
// An input in [low, high], with rounding slack; clamped into the range.
bool input(float& v, float low, float high) {
    // NaN compares false with both limits, so the finite test has to stand beside them. For a
    // range of 0 to 1, 1.0005 passes and becomes 1, while 1.01 refuses the value and leaves it
    // unchanged.
    if (!finite(v) || v < low - kInputSlack || v > high + kInputSlack) return false;
    v = std::clamp(v, low, high);
    return true;
}
// std::clamp would let NaN through, so non-finite values are caught first. Infinity also gives 0
// here, not 1.
float clamp01(float v) { return finite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
float clampTo(float v, float low, float high, float fallback) { return finite(v) ? std::clamp(v, low, high) : fallback; }

// Takes a copy because serialize wants a variable it can refer to, which a const state or a cast
// result is not. T also picks the type on the wire, so the int32_t casts in WriteState must match
// the locals in ReadState.
template <class T>
void put(NetStream& s, T v) {
    s.serialize(v);
}
} // namespace

// ---- wire format -------------------------------------------------------------------------------

void VEKO_PhotonSync::WriteState(NetStream& s, const StreamState& st) {
    // The order and types of these calls are the whole format, with no tags or field names in the
    // stream. A field added, moved or retyped here needs the same change in ReadState.
    put(s, st.throttle); put(s, st.brake); put(s, st.steer); put(s, st.handbrake); put(s, st.nitrous);
    put(s, st.clutch); put(s, st.engineRPM);
    put(s, st.shifting); put(s, st.engineStarting); put(s, st.engineRunning);
    put(s, int32_t(st.direction)); put(s, int32_t(st.gear)); put(s, st.gearInput); put(s, int32_t(st.gearCode));
    // The outputs go out as left and right pairs, so the count is that of the shorter list. Two
    // differentials are written as 2, left 0, right 0, left 1, right 1.
    const size_t diffs = std::min(st.differentialLeft.size(), st.differentialRight.size());
    put(s, int32_t(diffs));
    for (size_t i = 0; i < diffs; ++i) {
        put(s, st.differentialLeft[i]);
        put(s, st.differentialRight[i]);
    }
    put(s, st.lowBeam); put(s, st.highBeam); put(s, st.indicatorLeft); put(s, st.indicatorRight); put(s, st.hazard);
    put(s, int32_t(st.wheelRPMs.size()));
    for (float rpm : st.wheelRPMs) put(s, rpm);
    put(s, st.position.x); put(s, st.position.y); put(s, st.position.z);
    put(s, st.rotation.x); put(s, st.rotation.y); put(s, st.rotation.z); put(s, st.rotation.w);
    put(s, st.velocity.x); put(s, st.velocity.y); put(s, st.velocity.z);
    put(s, st.angularVelocity.x); put(s, st.angularVelocity.y); put(s, st.angularVelocity.z);
    // Only checked for being finite on arrival; OnStream takes the message's age from the stream
    // info's server time instead.
    put(s, st.senderTime);
}

// Reads in the order WriteState wrote, then judges the values. Short means the stream ran out,
// OutOfRange an impossible count or value, CountMismatch a message that fits a car with other
// differentials or wheels. The state may be half filled or unnormalised on any result but Ok, so
// callers should read into a scratch state.
VEKO_PhotonSync::ReadResult VEKO_PhotonSync::ReadState(NetStream& s, StreamState& st, size_t differentials,
                                                       size_t wheels) {
    int32_t direction = 0, gear = 0, gearCode = 0, diffCount = 0, wheelCount = 0;
    s.serialize(st.throttle); s.serialize(st.brake); s.serialize(st.steer); s.serialize(st.handbrake);
    s.serialize(st.nitrous); s.serialize(st.clutch); s.serialize(st.engineRPM);
    s.serialize(st.shifting); s.serialize(st.engineStarting); s.serialize(st.engineRunning);
    s.serialize(direction); s.serialize(gear); s.serialize(st.gearInput); s.serialize(gearCode);
    s.serialize(diffCount);
    // Must come before the lists are sized: a negative count turned into size_t would be enormous.
    // With an impossible count the length of the rest is unknown, so reading stops here.
    if (!s.ok() || diffCount < 0 || diffCount > kMaxDifferentials) return s.ok() ? ReadResult::OutOfRange : ReadResult::Short;
    st.differentialLeft.assign(size_t(diffCount), 0.0f);
    st.differentialRight.assign(size_t(diffCount), 0.0f);
    for (int i = 0; i < diffCount; ++i) {
        s.serialize(st.differentialLeft[size_t(i)]);
        s.serialize(st.differentialRight[size_t(i)]);
    }
    s.serialize(st.lowBeam); s.serialize(st.highBeam); s.serialize(st.indicatorLeft);
    s.serialize(st.indicatorRight); s.serialize(st.hazard);
    s.serialize(wheelCount);
    // The same guard for the wheels, again ahead of the allocation.
    if (!s.ok() || wheelCount < 0 || wheelCount > kMaxWheels) return s.ok() ? ReadResult::OutOfRange : ReadResult::Short;
    st.wheelRPMs.assign(size_t(wheelCount), 0.0f);
    for (float& rpm : st.wheelRPMs) s.serialize(rpm);
    s.serialize(st.position.x); s.serialize(st.position.y); s.serialize(st.position.z);
    s.serialize(st.rotation.x); s.serialize(st.rotation.y); s.serialize(st.rotation.z); s.serialize(st.rotation.w);
    s.serialize(st.velocity.x); s.serialize(st.velocity.y); s.serialize(st.velocity.z);
    s.serialize(st.angularVelocity.x); s.serialize(st.angularVelocity.y); s.serialize(st.angularVelocity.z);
    s.serialize(st.senderTime);
    // One check covers all the reads since the wheel count; nothing read there has been used yet.
    if (!s.ok()) return ReadResult::Short;
    // The whole message was read, so observers after this one stay in step even when it is refused.
    if (size_t(diffCount) != differentials || size_t(wheelCount) != wheels) return ReadResult::CountMismatch;
    st.direction = direction;
    st.gear = gear;
    st.gearCode = gearCode;

    // Each input call also clamps its field in place, and the chain stops at the first failure.
    // Gears from -1 to kMaxGear pass.
    bool ok = input(st.throttle, 0, 1) && input(st.brake, 0, 1) && input(st.steer, -1, 1) &&
              input(st.handbrake, 0, 1) && input(st.nitrous, 0, 1) && input(st.clutch, 0, 1) &&
              input(st.gearInput, 0, 1) && within(st.engineRPM, kMaxRPM) && gear >= -1 && gear <= kMaxGear &&
              within(st.position, kMaxCoordinate) && within(st.velocity, kMaxSpeed) &&
              within(st.angularVelocity, kMaxSpin) && finite(st.senderTime);
    // Both lists were sized from the same count, so one index serves both. The test of ok ends the
    // loop at the first bad value.
    for (size_t i = 0; ok && i < st.differentialLeft.size(); ++i)
        ok = within(st.differentialLeft[i], kMaxTorque) && within(st.differentialRight[i], kMaxTorque);
    for (size_t i = 0; ok && i < st.wheelRPMs.size(); ++i) ok = within(st.wheelRPMs[i], kMaxRPM);
    const Quat& q = st.rotation;
    // Rounding may leave a rotation slightly off unit length, so a length between 0.5 and 1.5 is
    // accepted and scaled to 1: (0, 0, 0, 0.9) becomes (0, 0, 0, 1). An all-zero rotation is
    // refused, which also keeps the division below from dividing by zero.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    ok = ok && finite(length) && length > 0.5f && length < 1.5f;
    if (!ok) return ReadResult::OutOfRange;
    // q refers to st.rotation itself; the new value is built in full before it is assigned, so all
    // four parts are divided from the old one.
    st.rotation = Quat(q.x / length, q.y / length, q.z / length, q.w / length);
    return ReadResult::Ok;
}

// Turns the gearbox state into the code sent on the wire, which keeps the message independent of
// the enum's own numbering. MapGearCode is its inverse, and the two must change together.
int VEKO_PhotonSync::MapGearState(int gearState) {
    switch (static_cast<GearState>(gearState)) {
    case GearState::Park: return -1;
    case GearState::InReverseGear: return -2;
    case GearState::Neutral: return 0;
    default: return 1;
    }
}

// Reverses MapGearState: reverse goes out as -2 and comes back as InReverseGear. Every code
// without a case means a forward gear, so ReadState needs no range check for it.
int VEKO_PhotonSync::MapGearCode(int code) {
    switch (code) {
    case -2: return int(GearState::InReverseGear);
    case -1: return int(GearState::Park);
    case 0: return int(GearState::Neutral);
    default: return int(GearState::InForwardGear);
    }
}

// Seconds to carry a received pose forward: the message's age plus half the lag compensation, held
// between 0 and the limit. An age of 0.1 with a compensation of 0.1 gives 0.15, or 0.12 if that is
// the limit.
float VEKO_PhotonSync::PredictionTime(float age, float lagCompensation, float maxExtrapolation) {
    const float t = age + lagCompensation * 0.5f;
    // Written as a negated comparison so that NaN ends up at 0 too, along with the negative age
    // that clocks out of step can give.
    if (!(t >= 0.0f)) return 0.0f;
    return std::min(t, maxExtrapolation);
}

Quat VEKO_PhotonSync::EulerRadians(const Vec3& v) { return Quat::euler(v * 57.29578f); }

// Torque in proportion to the missing wheel speed, limited in both directions. At 400 rpm with a
// target of 500 and a gain of 2 it is 200, or 150 if that is the maximum. Errors smaller than the
// tolerance give none, so a wheel close to its target is not pushed back and forth.
float VEKO_PhotonSync::CorrectionTorque(float rpm, float target, float gain, float tolerance, float maxTorque) {
    const float error = target - rpm;
    if (!finite(error) || std::fabs(error) < tolerance) return 0.0f;
    return std::clamp(gain * error, -maxTorque, maxTorque);
}

// The ten values are front and rear pairs, front at the even index. This order is shared with the
// arguments SendLooks passes and with ChangeSuspensionWithoutSave. A value out of range moves to
// the nearest limit, while NaN or infinity takes the fallback: a spring of 200000 becomes 150000,
// a NaN one 55000.
void VEKO_PhotonSync::ClampSuspension(float (&v)[10]) {
    // distance m, spring N/m, damper N·s/m, ride height 0..1, camber degrees: the garage's ranges.
    for (int i = 0; i < 2; ++i) v[i] = clampTo(v[i], 0.05f, 0.5f, 0.2f);
    for (int i = 2; i < 4; ++i) v[i] = clampTo(v[i], 10000.0f, 150000.0f, 55000.0f);
    for (int i = 4; i < 6; ++i) v[i] = clampTo(v[i], 500.0f, 15000.0f, 3500.0f);
    for (int i = 6; i < 8; ++i) v[i] = clampTo(v[i], 0.0f, 1.0f, 0.5f);
    for (int i = 8; i < 10; ++i) v[i] = clampTo(v[i], -10.0f, 10.0f, 0.0f);
}

// ---- the component -----------------------------------------------------------------------------

NetworkedView* VEKO_PhotonSync::View() const {
    // Looked up on each call, not cached, so a view that is given to the car later is still found.
    // Null when no networked parent exists or it has no view.
    NetworkedObject* networked = getComponentInParent<NetworkedObject>(true);
    return networked ? networked->view() : nullptr;
}

// Also false when there is no view at all, so false alone does not mean a remote copy; onStart
// tests View() as well for that reason.
bool VEKO_PhotonSync::IsMine() const {
    NetworkedView* view = View();
    return view && view->isMine();
}

// True only with a view in a room and a live car, which is why onPhysicsStep can use the car
// without testing it again.
bool VEKO_PhotonSync::Active() const {
    NetworkedView* view = View();
    return view && view->inRoom() && carController.get();
}

void VEKO_PhotonSync::onCreate() {
    carController = getComponentInParent<VEKO_CarController>(true);
    // Sized here so that GetTargetWheelRPM has a zero for each wheel before a message arrives.
    if (VEKO_CarController* car = carController.get()) received.wheelRPMs.assign(car->AllWheelColliders().size(), 0.0f);
}

// Seeds again on each enable, so a copy switched back on starts from where it stands and not from
// an old target.
void VEKO_PhotonSync::onEnable() { GetInitialValues(); }

// Makes the car's present pose and motion the target. Without this, PoseStep would pull a copy
// towards whatever the targets held before its first message came.
void VEKO_PhotonSync::GetInitialValues() {
    VEKO_CarController* car = carController.get();
    if (Rigidbody* body = car ? car->Rigid() : nullptr) {
        targetPosition = body->position();
        targetRotation = body->rotation();
        networkVelocity = body->velocity();
        networkAngularVelocity = body->angularVelocity();
    } else {
        targetPosition = transform().position();
        targetRotation = transform().rotation();
    }
    // Nothing has been predicted yet, so PoseStep may use the whole extrapolation time from now
    // on.
    basePredictionTime = 0;
    predictionCap = maxExtrapolationTime;
    lastUpdateTime = Time::time();
    if (!car) return;
    // ModuleStep replays the received state from the first step, so it begins as the car's own
    // state. Only the wheel speeds and differential outputs are then set to zero, until the first
    // accepted message replaces them.
    WriteOwnState(received);
    received.wheelRPMs.assign(car->AllWheelColliders().size(), 0.0f);
    std::fill(received.differentialLeft.begin(), received.differentialLeft.end(), 0.0f);
    std::fill(received.differentialRight.begin(), received.differentialRight.end(), 0.0f);
}

// Takes a snapshot of the car, both for sending and for seeding the received state. It uses the
// car without a null check, so callers must have made sure there is one.
void VEKO_PhotonSync::WriteOwnState(StreamState& st) {
    VEKO_CarController& car = *carController.get();
    st.throttle = car.throttleInput_V;
    st.brake = car.brakeInput_V;
    st.steer = car.steerInput_V;
    st.handbrake = car.handbrakeInput_V;
    st.nitrous = car.nosInput_V;
    st.clutch = car.clutchInput_V;
    st.engineRPM = car.engineRPM;
    st.shifting = car.shiftingNow;
    st.engineStarting = car.engineStarting;
    st.engineRunning = car.engineRunning;
    st.direction = car.direction;
    st.gear = car.currentGear;
    st.gearInput = car.gearInput_V;
    VEKO_Gearbox* gearbox = car.Gearbox();
    // A car without a gearbox reports a forward gear, code 1.
    st.gearCode = MapGearState(int(gearbox ? gearbox->currentGearState.gearState : GearState::InForwardGear));
    const auto& diffs = car.Differentials();
    // Sized to the car's full list, with zeros left for missing entries. Skipping them would
    // change the count, and the receiver would refuse the message as a mismatch.
    st.differentialLeft.assign(diffs.size(), 0.0f);
    st.differentialRight.assign(diffs.size(), 0.0f);
    for (size_t i = 0; i < diffs.size(); ++i)
        if (const VEKO_Differential* d = diffs[i].get()) {
            st.differentialLeft[i] = d->outputLeft;
            st.differentialRight[i] = d->outputRight;
        }
    st.lowBeam = car.lowBeamLights;
    st.highBeam = car.highBeamLights;
    st.indicatorLeft = car.indicatorsLeftLights;
    st.indicatorRight = car.indicatorsRightLights;
    st.hazard = car.indicatorsAllLights;
    const auto& wheels = car.AllWheelColliders();
    // As with the differentials, a missing wheel keeps its slot at 0 so that the indices agree on
    // both sides.
    st.wheelRPMs.assign(wheels.size(), 0.0f);
    for (size_t i = 0; i < wheels.size(); ++i)
        if (VEKO_WheelCollider* w = wheels[i].get())
            if (WheelCollider* physics = w->WheelCollider()) st.wheelRPMs[i] = physics->rpm();
    st.position = transform().position();
    st.rotation = transform().rotation();
    Rigidbody* body = car.Rigid();
    // A car without a body sends zero motion, so receivers hold its position and do not
    // extrapolate.
    st.velocity = body ? body->velocity() : Vec3();
    st.angularVelocity = body ? body->angularVelocity() : Vec3();
    st.senderTime = Time::time();
}

// Registers the stream observer and the call handlers once. The flag is set only when a view was
// found, so a call made too early does not block a later one. Each handler's name and argument
// types must agree with the matching call in SendLooks.
void VEKO_PhotonSync::BindView() {
    NetworkedView* view = View();
    if (m_bound || !view) return;
    m_bound = true;
    view->addObserver([this](NetStream& stream, const StreamInfo& info) { OnStream(stream, info); });
    view->setStreamRates(photonSendRate, photonSerializationRate);

    // Unlike the other looks, the plate is shown at once and on the owner's car too. The text is
    // sanitised on arrival, whatever the sender did to it.
    view->addRpcHandler("SetNumberPlate", {NetType::String, NetType::Bool}, [this](const NetCall& call) {
        if (!FromOwner(call, "plate")) return;
        numberPlate = NumberPlates::Sanitize(call.args[0].asString());
        frontNumberEnabled = call.args[1].asBool();
        for (NumberPlates* plates : object().getComponentsInChildren<NumberPlates>(true))
            plates->Show(numberPlate, frontNumberEnabled);
    });
    // Shared by body and rim paint: red, green, blue, alpha, metallic, smoothness, each held to
    // 0..1 on arrival.
    const std::vector<NetType> sixFloats(6, NetType::Float);
    view->addRpcHandler("RPC_SetCarColorAndProperties", sixFloats, [this](const NetCall& call) {
        if (!FromOwner(call, "paint")) return;
        color = Color(clamp01(call.args[0].asFloat()), clamp01(call.args[1].asFloat()),
                      clamp01(call.args[2].asFloat()), clamp01(call.args[3].asFloat()));
        metallic = clamp01(call.args[4].asFloat());
        smoothness = clamp01(call.args[5].asFloat());
        // The routine carries only the kind and reads the fields when it wakes, so two paint calls
        // within the delay both apply the later colour.
        startRoutine(DelayedApply(kPaint));
    });
    view->addRpcHandler("RPC_SetRimColorAndProperties", sixFloats, [this](const NetCall& call) {
        if (!FromOwner(call, "rim paint")) return;
        rimColor = Color(clamp01(call.args[0].asFloat()), clamp01(call.args[1].asFloat()),
                         clamp01(call.args[2].asFloat()), clamp01(call.args[3].asFloat()));
        rimMetallic = clamp01(call.args[4].asFloat());
        rimSmoothness = clamp01(call.args[5].asFloat());
        startRoutine(DelayedApply(kRims));
    });
    view->addRpcHandler("RPC_SetSuspensionData", std::vector<NetType>(10, NetType::Float), [this](const NetCall& call) {
        if (!FromOwner(call, "suspension")) return;
        // The raw values are clamped before the routine starts, so ApplyLook works only with
        // values in range.
        for (int i = 0; i < 10; ++i) suspension[i] = call.args[size_t(i)].asFloat();
        ClampSuspension(suspension);
        startRoutine(DelayedApply(kSuspension));
    });
    view->addRpcHandler("RPC_SirenData", {NetType::Int}, [this](const NetCall& call) {
        if (!FromOwner(call, "siren")) return;
        // Anything under -1 becomes -1; for example -7 is stored as -1.
        sirenIndex = std::max(-1, call.args[0].asInt());
        startRoutine(DelayedApply(kSiren));
    });
}

// Every handler calls this first and stops on false, before it changes a field. With no view the
// call is refused and logged as view 0. The text in what serves only the log.
bool VEKO_PhotonSync::FromOwner(const NetCall& call, const char* what) {
    NetworkedView* view = View();
    // Offline calls come from nobody (0) and the local player owns everything.
    if (view && (call.sender == 0 || call.sender == view->ownerActor())) return true;
    Log::warning(std::string("VEKO_PhotonSync: ") + what + " call on view " + std::to_string(view ? view->viewId() : 0) +
                 " from actor " + std::to_string(call.sender) + ", who does not own the car; ignored");
    return false;
}

// Waits on the scaled clock, so the delay stretches when game time is slowed. Being a coroutine,
// it must be handed to startRoutine.
Routine VEKO_PhotonSync::DelayedApply(int kind) {
    co_await WaitSeconds{float(kLookDelay)};
    ApplyLook(kind);
}

void VEKO_PhotonSync::ApplyLook(int kind) {
    // The owner already shows its own loadout; a copy shows what the owner sent,
    // through the managers' operations that never write the store.
    if (IsMine()) return;
    // Counts looks handled on a car that is not ours, even when the manager is missing or the
    // colour is the unpainted marker and nothing changes.
    ++appliedLooks;
    Object& car = object();
    switch (kind) {
    case kPaint:
        // The loadout's unpainted marker means the car's factory paint.
        if (auto* paint = car.getComponentInChildren<VEKO_VehicleUpgrade_PaintManager>(true);
            paint && !VEKO_CustomizationLoadout::IsUnpainted(color))
            paint->PaintWithoutSave(color, metallic, smoothness);
        break;
    case kRims:
        if (auto* rims = car.getComponentInChildren<VEKO_VehicleUpgrade_RimManager>(true);
            rims && !VEKO_CustomizationLoadout::IsUnpainted(rimColor))
            rims->PaintRimsWithoutSave(rimColor, rimMetallic, rimSmoothness);
        break;
    case kSuspension:
        // The values were clamped when the call arrived and are passed in the order
        // ClampSuspension describes. A car without this manager keeps its suspension.
        if (auto* tuning = car.getComponentInChildren<VEKO_VehicleUpgrade_CustomizationManager>(true)) {
            const float* v = suspension;
            tuning->ChangeSuspensionWithoutSave(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        }
        break;
    case kSiren:
        if (auto* sirens = car.getComponentInChildren<VEKO_VehicleUpgrade_SirenManager>(true))
            sirens->UpgradeWithoutSave(sirenIndex);
        break;
    }
}

// Only the owner sends. The calls are addressed to everyone, the sender included, which is why
// ApplyLook turns the owner away.
void VEKO_PhotonSync::SendLooks() {
    NetworkedView* view = View();
    if (!view || !view->isMine()) return;
    // Sent before the room check, so that outside a room the same handler still puts the stored
    // plate on the player's car.
    view->rpc("SetNumberPlate", NetTarget::AllBuffered,
              {NetValue(NumberPlates::StoredPlate()), NetValue(NumberPlates::FrontPlateEnabled())});
    // The remaining looks matter only to other players' copies, so they are sent only in a room.
    if (!view->inRoom()) return;
    VEKO_CarController* car = carController.get();
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    // Without a customiser there is no loadout to read, and the plate is all that is sent.
    if (!customizer) return;
    // The loadout the customiser loaded when the car was made.
    const VEKO_CustomizationLoadout& l = customizer->GetLoadout();
    const VEKO_CustomizationData& d = l.customizationData;
    const auto f = [](float v) { return NetValue(v); };
    view->rpc("RPC_SetCarColorAndProperties", NetTarget::AllBuffered,
              {f(l.paint.r), f(l.paint.g), f(l.paint.b), f(l.paint.a), f(l.metallic), f(l.smoothness)});
    view->rpc("RPC_SetRimColorAndProperties", NetTarget::AllBuffered,
              {f(l.rimPaint.r), f(l.rimPaint.g), f(l.rimPaint.b), f(l.rimPaint.a), f(l.rimMetallic), f(l.rimSmoothness)});
    // Front and rear alternate in the order ClampSuspension expects; swapping two arguments would
    // still match the types and go unnoticed.
    view->rpc("RPC_SetSuspensionData", NetTarget::AllBuffered,
              {f(d.suspensionDistanceFront), f(d.suspensionDistanceRear), f(d.suspensionSpringForceFront),
               f(d.suspensionSpringForceRear), f(d.suspensionDamperFront), f(d.suspensionDamperRear),
               f(d.suspensionTargetFront), f(d.suspensionTargetRear), f(d.cambersFront), f(d.cambersRear)});
    // The cast gives the value the Int type the handler was registered with.
    view->rpc("RPC_SirenData", NetTarget::AllBuffered, {NetValue(int32_t(l.siren))});
}

// The view is bound before the looks are sent, so the handlers are in place when the player's own
// calls come back.
void VEKO_PhotonSync::onStart() {
    BindView();
    // Only copies get wheel corrections; the owner's wheels are driven by its own simulation.
    if (View() && !IsMine()) {
        if (VEKO_CarController* car = carController.get()) {
            const auto& wheels = car->AllWheelColliders();
            for (size_t i = 0; i < wheels.size(); ++i)
                if (VEKO_WheelCollider* w = wheels[i].get()) {
                    auto* correction = w->object().addComponent<VEKO_WheelRPMCorrection>();
                    // The index into the full wheel list, the same one WriteOwnState stores the
                    // speeds by. Missing wheels are skipped without renumbering the others.
                    correction->wheelIndex = int(i);
                    correction->photonSync = this;
                }
        }
    }
    if (createNameText) CreateNickText();
    SendLooks();
}

// Makes an empty label as a child of the car, so it moves along with it. ModuleStep fills in the
// nickname and turns the label to the camera.
void VEKO_PhotonSync::CreateNickText() {
    Object* label = Runtime::current().createObject("NickName TextMesh");
    label->setParent(&object(), false);
    label->setLocalPosition(Vec3(0, nicknameHeightDefault, 0));
    label->setLocalScale(Vec3(0.25f, 0.25f, 0.25f));
    TextMesh* text = label->addComponent<TextMesh>();
    text->setAnchor(TextAnchor::MiddleCenter);
    text->setFontSize(25);
    text->setCharacterSize(0.4f); // about half a metre tall over the car
    nicknameText = text;
}

// Serves both directions: the owner's stream is written from a fresh snapshot, and a received one
// is checked and turned into the pose targets that PoseStep follows.
void VEKO_PhotonSync::OnStream(NetStream& stream, const StreamInfo& info) {
    VEKO_CarController* car = carController.get();
    if (!car) return;
    if (stream.isWriting()) {
        StreamState st;
        WriteOwnState(st);
        WriteState(stream, st);
        return;
    }
    // Read into a local state so that a refused message leaves the last good one in place.
    StreamState st;
    const ReadResult result = ReadState(stream, st, car->Differentials().size(), car->AllWheelColliders().size());
    if (result != ReadResult::Ok) {
        // insert reports true only for a sender not yet in the set, so each actor is logged once
        // and a steady flow of bad messages does not fill the log.
        if (m_warnedSenders.insert(info.sender).second)
            Log::warning("VEKO_PhotonSync: stream of actor " + std::to_string(info.sender) + " for view " +
                         std::to_string(View() ? View()->viewId() : 0) +
                         (result == ReadResult::CountMismatch ? " has other counts than this car"
                                                              : " is short or out of range") +
                         "; its messages are dropped");
        return;
    }
    received = std::move(st);
    NetworkedView* view = View();
    networkLag = float((view ? view->serverTime() : 0.0) - info.sentServerTime);
    networkVelocity = received.velocity;
    networkAngularVelocity = received.angularVelocity;
    // The limit grows with the message's age, up to kMaxCoveredAge, so that a late message does
    // not use up the time meant for PoseStep. With a maximum of 0.2 s, a lag of 0.1 s within the
    // covered age and a compensation of 0.1 s, the cap is 0.3 s; 0.15 s is spent here and 0.15 s
    // remains.
    predictionCap = maxExtrapolationTime + (networkLag > 0.0f ? std::min(networkLag, kMaxCoveredAge) : 0.0f);
    const float t = PredictionTime(networkLag, lagCompensationTime, predictionCap);
    basePredictionTime = t;
    // The pose is moved to where the car should be at arrival: at 20 m/s and 0.15 s, 3 m ahead of
    // the sent position.
    targetPosition = received.position + received.velocity * t;
    targetRotation = received.rotation;
    // Spin of 0.1 rad/s or less is left out of this first prediction, and the sent rotation is
    // used as it is.
    if (received.angularVelocity.magnitude() > 0.1f)
        targetRotation = received.rotation * EulerRadians(received.angularVelocity * t);
    // PoseStep counts its further extrapolation from this moment.
    lastUpdateTime = Time::time();
}

// Gives 0 for an index outside the received list, so a wheel helper never reads past its end.
float VEKO_PhotonSync::GetTargetWheelRPM(int index) const {
    if (index < 0 || size_t(index) >= received.wheelRPMs.size()) return 0.0f;
    return received.wheelRPMs[size_t(index)];
}

void VEKO_PhotonSync::onPhysicsStep() {
    if (!Active()) return;
    VEKO_CarController* car = carController.get();
    // ModuleStep switches the overrides on for a copy. Clearing them here gives the controls back
    // to the local player if the car is ours but still carries them.
    if (IsMine()) {
        if (VEKO_Input* inputs = car->Inputs()) {
            if (inputs->overrideInternalInputs()) inputs->DisableOverrideInputs();
            inputs->overrideExternalInputs = false;
        }
        return;
    }
    // The body is moved first, then the modules receive the owner's values for the same step.
    PoseStep(Time::fixedDeltaTime());
    ModuleStep();
}

void VEKO_PhotonSync::PoseStep(float fixedStep) {
    VEKO_CarController* car = carController.get();
    Rigidbody* body = car ? car->Rigid() : nullptr;
    if (!body) return;
    // The age of the targets is measured from their arrival, since OnStream already covered the
    // time before it.
    const float elapsed = std::max(0.0f, Time::time() - lastUpdateTime);
    // What OnStream left of the cap. With a cap of 0.3 s and 0.15 s already spent, a copy that
    // hears nothing for 0.5 s has its target carried 0.15 s further and then held still.
    const float room = std::max(0.0f, predictionCap - basePredictionTime);
    const float t = useExtrapolation ? std::min(elapsed, room) : 0.0f;
    Quat rotation = targetRotation;
    if (networkAngularVelocity.sqrMagnitude() > 0.0001f) rotation = targetRotation * EulerRadians(networkAngularVelocity * t);
    const Vec3 position = targetPosition + networkVelocity * t;
    // A gap this wide is jumped, since blending would drag the car visibly across the scene. The
    // velocities are set as well, so it moves on at the owner's speed after the jump.
    if (Vec3::distance(body->position(), position) > teleportDistanceThreshold) {
        body->teleport(position, rotation);
        body->setVelocity(networkVelocity);
        body->setAngularVelocity(networkAngularVelocity);
        return;
    }
    // The share of the remaining gap closed in one step: a speed of 10 with a step of 0.02 s gives
    // 0.2. The limit of 1 prevents overshooting when the product is larger.
    const float a = std::clamp(positionInterpolationSpeed * fixedStep, 0.0f, 1.0f);
    const float b = std::clamp(rotationInterpolationSpeed * fixedStep, 0.0f, 1.0f);
    body->movePosition(Vec3::lerp(body->position(), position, a));
    body->moveRotation(Quat::slerp(body->rotation(), rotation, b));
    // Smoothing blends the body's velocity towards the sent one; without it the sent velocity is
    // written outright on every step.
    if (useVelocitySmoothing) {
        const float c = std::clamp(velocityDampening * fixedStep, 0.0f, 1.0f);
        body->setVelocity(Vec3::lerp(body->velocity(), networkVelocity, c));
        body->setAngularVelocity(Vec3::lerp(body->angularVelocity(), networkAngularVelocity, c));
    } else {
        body->setVelocity(networkVelocity);
        body->setAngularVelocity(networkAngularVelocity);
    }
}

// Replays the last received state on the car's modules. It runs every physics step, not once per
// message, so the values hold between messages. Modules the car lacks are skipped.
void VEKO_PhotonSync::ModuleStep() {
    VEKO_CarController* car = carController.get();
    if (!car) return;
    const StreamState& st = received;
    if (VEKO_Input* inputs = car->Inputs()) {
        // Marks the input as driven from outside; onPhysicsStep clears this flag again on the
        // owner's car.
        inputs->overrideExternalInputs = true;
        // The constructor takes the clutch before the nitrous, the reverse of their order in the
        // stream.
        inputs->OverrideInputs(std::make_shared<VEKO_Inputs>(st.throttle, st.brake, st.steer, st.handbrake, st.clutch,
                                                             st.nitrous, Vec2()));
    }
    if (VEKO_Engine* engine = car->Engine()) {
        engine->OverrideRPM(st.engineRPM);
        engine->engineStarting = st.engineStarting;
        engine->engineRunning = st.engineRunning;
    }
    if (VEKO_Clutch* clutch = car->Clutch()) clutch->OverrideInput(st.clutch);
    if (VEKO_Gearbox* gearbox = car->Gearbox()) {
        gearbox->OverrideGear(st.gear, st.gearInput, static_cast<GearState>(MapGearCode(st.gearCode)));
        gearbox->shiftingNow = st.shifting;
    }
    const auto& diffs = car->Differentials();
    // Bounded by both lists, so a received state with fewer outputs than this car has
    // differentials is not read past its end.
    for (size_t i = 0; i < diffs.size() && i < st.differentialLeft.size(); ++i)
        if (VEKO_Differential* d = diffs[i].get()) d->OverrideDifferential(st.differentialLeft[i], st.differentialRight[i]);
    if (VEKO_Lights* lights = car->Lights()) {
        lights->lowBeamHeadlights = st.lowBeam;
        lights->highBeamHeadlights = st.highBeam;
        lights->indicatorsLeft = st.indicatorLeft;
        lights->indicatorsRight = st.indicatorRight;
        lights->indicatorsAll = st.hazard;
    }
    // The tilt follows the sent velocities and not the body's own, which PoseStep has just been
    // correcting.
    if (VEKO_OtherAddons* addons = car->OtherAddonsManager())
        if (VEKO_BodyTilt* tilt = addons->BodyTilt()) tilt->FollowSentMotion(networkAngularVelocity, networkVelocity);
    if (TextMesh* label = nicknameText.get()) {
        NetworkedView* view = View();
        // Set on every step, so a nickname or owner that changes during play shows up without a
        // further call.
        label->setText(view ? view->ownerNickname() : std::string());
        // The scene manager's cached camera: a search of the scene per car and step
        // grows with the square of the cars in the room.
        VEKO_SceneManager* scene = VEKO_SceneManager::Existing();
        // Taking over the camera's rotation keeps the text parallel to the screen and readable
        // from any side of the car.
        if (Object* camera = scene ? scene->activeMainCamera.get() : nullptr; camera && camera->activeInHierarchy())
            label->object().setRotation(camera->rotation());
    }
}

// Acts only on a remote copy in a room. The owner's wheels, and those of a car outside a room,
// keep the torque their own simulation gives them.
void VEKO_WheelRPMCorrection::onPhysicsStep() {
    VEKO_PhotonSync* sync = photonSync.get();
    NetworkedView* view = sync ? sync->View() : nullptr;
    if (!view || !view->inRoom() || view->isMine()) return;
    VEKO_WheelCollider* wheel = getComponent<VEKO_WheelCollider>();
    WheelCollider* physics = wheel ? wheel->WheelCollider() : nullptr;
    if (!physics || !wheel->PhysicsWheelEnabled()) return;
    // Added to the torque already set, not put in its place, so the drivetrain's share remains and
    // this only makes up the difference in speed.
    physics->motorTorque += VEKO_PhotonSync::CorrectionTorque(physics->rpm(), sync->GetTargetWheelRPM(wheelIndex),
                                                              correctionGain, rpmTolerance, maxCorrectionTorque);
}

// Only the tuning values are registered; the received state and the pose targets are left out, as
// GetInitialValues rebuilds them on each enable.
PLATFORM_REGISTER_COMPONENT(VEKO_PhotonSync, Component) {
    t.field("teleportDistanceThreshold", &VEKO_PhotonSync::teleportDistanceThreshold);
    t.field("lagCompensationTime", &VEKO_PhotonSync::lagCompensationTime);
    t.field("positionInterpolationSpeed", &VEKO_PhotonSync::positionInterpolationSpeed);
    t.field("rotationInterpolationSpeed", &VEKO_PhotonSync::rotationInterpolationSpeed);
    t.field("useExtrapolation", &VEKO_PhotonSync::useExtrapolation);
    t.field("maxExtrapolationTime", &VEKO_PhotonSync::maxExtrapolationTime);
    t.field("useVelocitySmoothing", &VEKO_PhotonSync::useVelocitySmoothing);
    t.field("velocityDampening", &VEKO_PhotonSync::velocityDampening);
    t.field("photonSendRate", &VEKO_PhotonSync::photonSendRate);
    t.field("photonSerializationRate", &VEKO_PhotonSync::photonSerializationRate);
    t.field("createNameText", &VEKO_PhotonSync::createNameText);
    t.field("nicknameHeightDefault", &VEKO_PhotonSync::nicknameHeightDefault);
    t.field("nicknameHeightSelling", &VEKO_PhotonSync::nicknameHeightSelling);
}

// photonSync is not registered; onStart links it when it adds the helper, and without that link
// the physics step does nothing.
PLATFORM_REGISTER_COMPONENT(VEKO_WheelRPMCorrection, Component) {
    t.field("correctionGain", &VEKO_WheelRPMCorrection::correctionGain);
    t.field("rpmTolerance", &VEKO_WheelRPMCorrection::rpmTolerance);
    t.field("maxCorrectionTorque", &VEKO_WheelRPMCorrection::maxCorrectionTorque);
    t.field("wheelIndex", &VEKO_WheelRPMCorrection::wheelIndex);
}
