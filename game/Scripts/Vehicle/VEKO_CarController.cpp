/*
 * Acts as the hub of a car: on each physics step it takes in the driver's inputs and then collects
 * the state of axles, engine, gearbox, differentials and lights into its own fields. The axles
 * copy the _P inputs from here, and the _V values are read back from the axles and modules, so the
 * two sets can differ. It also works out speeds from wheel and engine revolutions, applies
 * behaviour presets to the modules and passes contacts on to damage, particles and audio. Modules
 * are optional throughout, so each one is checked before use.
 */
#include "Vehicle/VEKO_CarController.h"

#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "Others/VEKO_TrailerController.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Sum over a group divided by its size, the divisor capped at 20.
float groupAverage(const VEKO_MainComponent::AxleList& axles, float VEKO_Axle::*input) {
    // An empty group reads as no input and avoids a division by zero.
    if (axles.empty()) return 0.0f;
    float sum = 0.0f;
    for (const VEKO_Axle* axle : axles) sum += axle->*input;
    return sum / static_cast<float>(platform::math::clamp(static_cast<int>(axles.size()), 1, 20));
}

// Two wheels per axle count in the divisor, even missing or disabled ones.
float wheelDivisor(const VEKO_MainComponent::AxleList& axles) {
    // Two axles give 4. The lower bound of 1 keeps an empty group from dividing by zero.
    return static_cast<float>(platform::math::clamp(2 * static_cast<int>(axles.size()), 1, 40));
}

// Calls fn for each wheel module of the axle whose physics wheel is enabled.
template <class Fn>
void forEachLiveWheel(const VEKO_Axle& axle, Fn fn) {
    // The averaging functions below dereference the physics wheel without a check of their own and
    // rely on this filter.
    for (VEKO_WheelCollider* wheel : {axle.leftWheelCollider.get(), axle.rightWheelCollider.get()})
        if (wheel && wheel->PhysicsWheelEnabled()) fn(*wheel);
}

// Used for presets that limit a setting rather than replace it: with a range of 0.1 to 0.5, a
// value of 0.3 stays and 0.05 becomes 0.1.
float clampToRange(float value, float minimum, float maximum) {
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

} // namespace

// ---- state readers ----------------------------------------------------------

float VEKO_CarController::absoluteSpeed() const { return std::abs(speed); }

// True as soon as one axle has its flag set. The axles refresh that flag in their frame update, so
// between frames this answers with the last known state.
bool VEKO_CarController::IsGrounded() {
    VEKO_Axles* container = AxleManager();
    if (!container) return false;
    for (const auto& ref : container->Axles())
        if (const VEKO_Axle* axle = ref.get(); axle && axle->isGrounded) return true;
    return false;
}

VEKO_TrailerController* VEKO_CarController::ConnectedTrailer() {
    VEKO_OtherAddons* registry = OtherAddonsManager();
    if (!registry) return nullptr;
    VEKO_TrailerAttacher* attacher = registry->TrailAttacher();
    if (!attacher) return nullptr;
    VEKO_TrailerController* trailer = attacher->attachedTrailer.get();
    // The attacher's reference alone is not enough; the trailer's own attached flag must be set as
    // well.
    return trailer && trailer->attached ? trailer : nullptr;
}

// ---- commands ---------------------------------------------------------------

void VEKO_CarController::StartEngine() {
    // Sets the running flag directly and leaves engineStarting alone, so no starting phase is
    // requested here.
    if (VEKO_Engine* engine = Engine()) engine->engineRunning = true;
}

void VEKO_CarController::KillEngine() {
    if (VEKO_Engine* engine = Engine()) engine->engineRunning = false;
}

void VEKO_CarController::SetEngine(bool state) {
    if (VEKO_Engine* engine = Engine()) engine->engineRunning = state;
}

void VEKO_CarController::OnWheelDeflated() {
    if (VEKO_Audio* audio = Audio()) audio->OnWheelDeflated();
}

void VEKO_CarController::OnWheelInflated() {
    if (VEKO_Audio* audio = Audio()) audio->OnWheelInflated();
}

// ---- drivetrain averages ----------------------------------------------------

float VEKO_CarController::GetFinalDriveRatio() {
    // Averaged over the differentials on active objects only: a spare on an
    // inactive object must not dilute the ratio.
    float sum = 0.0f;
    // Counts only the differentials that entered the sum. Active ratios of 3.7 and 4.1 give 3.9,
    // whatever an inactive third one holds.
    int count = 0;
    for (const auto& ref : Differentials()) {
        const VEKO_Differential* differential = ref.get();
        if (!differential || !differential->object().activeInHierarchy()) continue;
        sum += differential->finalDriveRatio;
        ++count;
    }
    // With no active differential the ratio is 0, which UpdateDrivetrainMirror checks for before
    // dividing by it.
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

// Four live wheels of radius 0.35 on two axles give 1.4 / 4 = 0.35. A sum below 0.1 is returned
// undivided.
float VEKO_CarController::GetAverageWheelRadius(const AxleList& axles) const {
    float sum = 0.0f;
    for (const VEKO_Axle* axle : axles)
        forEachLiveWheel(*axle, [&sum](VEKO_WheelCollider& w) { sum += w.WheelCollider()->radius; });
    return sum >= 0.1f ? sum / wheelDivisor(axles) : sum;
}

// Uses magnitudes, so wheels turning in opposite directions do not cancel: 300 and -300 on one
// axle average to 300. The result therefore carries no direction.
float VEKO_CarController::GetAverageWheelRPM(const AxleList& axles) const {
    float sum = 0.0f;
    for (const VEKO_Axle* axle : axles)
        forEachLiveWheel(*axle, [&sum](VEKO_WheelCollider& w) { sum += std::abs(w.WheelCollider()->rpm()); });
    return sum > 0.1f ? sum / wheelDivisor(axles) : sum;
}

// Slip keeps its sign, so 0.3 and -0.3 cancel to 0. A sum smaller than 0.1 either way is reported
// as exactly 0, which BlendWheelSpeed treats as a case of its own.
float VEKO_CarController::GetAverageWheelSlip(const AxleList& axles) const {
    float sum = 0.0f;
    for (const VEKO_Axle* axle : axles)
        forEachLiveWheel(*axle, [&sum](VEKO_WheelCollider& w) { sum += w.ForwardSlip(); });
    return std::abs(sum) < 0.1f ? 0.0f : sum / wheelDivisor(axles);
}

// Single-axle form: radii of 0.3 and 0.4 give 0.35. The divisor is two however many wheels are
// live, and a null axle gives 0.
float VEKO_CarController::GetAverageWheelRadius(const VEKO_Axle* axle) const {
    if (!axle) return 0.0f;
    float sum = 0.0f;
    forEachLiveWheel(*axle, [&sum](VEKO_WheelCollider& w) { sum += w.WheelCollider()->radius; });
    return sum > 0.0f ? sum * 0.5f : 0.0f;
}

// Pulls the wheel speed toward the body speed at small slip. With wheel speed 100 and body speed
// 80, slip 0.05 gives f = 0.5 and a result of 90; slip from 0.1 to just under 0.15 gives 80. At
// zero slip, and from 0.15 up, the wheel speed is returned unchanged.
float VEKO_CarController::BlendWheelSpeed(float wheelSpeed, float bodySpeed, float averageSlip) {
    const float slip = std::abs(averageSlip);
    if (averageSlip == 0.0f || slip >= 0.15f) return wheelSpeed;
    const float f = platform::math::clamp(slip * 10.0f, 0.0f, 1.0f);
    return wheelSpeed - (wheelSpeed - bodySpeed) * f;
}

// ---- behaviour presets ------------------------------------------------------

BehaviorType* VEKO_CarController::GetVehicleBehaviorType() {
    VEKO_Settings* settings = VEKOSettings();
    if (!settings) return nullptr;
    // A custom index outside the list falls through to the globally selected preset. The result
    // points into the shared settings and is not a copy, so writing through it would change the
    // preset for every car using it.
    if (useCustomBehavior && customBehaviorIndex >= 0 &&
        customBehaviorIndex < static_cast<int>(settings->behaviorTypes.size()))
        return &settings->behaviorTypes[static_cast<size_t>(customBehaviorIndex)];
    return settings->SelectedBehaviorType();
}

void VEKO_CarController::CheckBehavior() {
    // This flag opts the car out of both custom and global presets.
    if (ineffectiveBehavior) return;
    VEKO_Settings* settings = VEKOSettings();
    // A custom preset needs no overrideBehavior; only the global selection depends on that switch.
    const bool custom = useCustomBehavior && customBehaviorIndex >= 0 && GetVehicleBehaviorType();
    const bool selected = settings && settings->overrideBehavior && settings->SelectedBehaviorType();
    if (custom || selected) startRoutine(CheckBehaviorDelayed());
}

platform::Routine VEKO_CarController::CheckBehaviorDelayed() {
    // One step later, so every module has initialised before the values land.
    co_await platform::NextPhysicsStep{};
    // The preset is looked up after the wait, not before, so a selection changed in the meantime
    // is the one applied.
    const BehaviorType* preset = GetVehicleBehaviorType();
    if (!preset) co_return;

    if (platform::Rigidbody* body = Rigid()) body->setAngularDrag(preset->angularDrag);

    if (VEKO_Stability* s = Stability()) {
        // On and off switches are overwritten by the preset.
        s->ABS = preset->ABS;
        s->ESP = preset->ESP;
        s->TCS = preset->TCS;
        s->steeringHelper = preset->steeringHelper;
        s->tractionHelper = preset->tractionHelper;
        s->angularDragHelper = preset->angularDragHelper;
        // The three helper strengths are only limited to the preset's range, so a car's own tuning
        // survives when it already lies inside.
        s->steerHelperStrength = clampToRange(s->steerHelperStrength, preset->steeringHelperStrengthMinimum,
                                              preset->steeringHelperStrengthMaximum);
        s->tractionHelperStrength = clampToRange(s->tractionHelperStrength, preset->tractionHelperStrengthMinimum,
                                                 preset->tractionHelperStrengthMaximum);
        s->angularDragHelperStrength = clampToRange(s->angularDragHelperStrength, preset->angularDragHelperMinimum,
                                                    preset->angularDragHelperMaximum);
        // The drift settings are copied outright, replacing the car's own values.
        s->driftAngleLimiter = preset->driftAngleLimiter;
        s->maxDriftAngle = preset->driftAngleLimit;
        s->driftAngleCorrectionFactor = preset->driftAngleCorrectionFactor;
        s->driftYawTorqueMultiplier = preset->driftYawTorqueMultiplier;
        s->driftForwardForceMultiplier = preset->driftForwardForceMultiplier;
        s->driftSidewaysForceMultiplier = preset->driftSidewaysForceMultiplier;
        s->driftMinSpeed = preset->driftMinSpeed;
        s->driftFullForceSpeed = preset->driftFullForceSpeed;
        s->driftThrottleYawFactor = preset->driftThrottleYawFactor;
        s->driftRearSidewaysStiffnessMin = preset->driftRearSidewaysStiffnessMin;
        s->driftRearForwardStiffnessMin = preset->driftRearForwardStiffnessMin;
        s->driftFrontSidewaysStiffnessMin = preset->driftFrontSidewaysStiffnessMin;
        s->driftFrictionResponseSpeed = preset->driftFrictionResponseSpeed;
        s->driftFrictionRecoverySpeed = preset->driftFrictionRecoverySpeed;
        s->driftMaxAngularVelocity = preset->driftMaxAngularVelocity;
        s->driftCounterSteerRecoveryBoost = preset->driftCounterSteerRecoveryBoost;
        s->driftMomentumMaintenanceForce = preset->driftMomentumMaintenanceForce;
        s->driftForceSmoothing = preset->driftForceSmoothing;
    }

    // The steering curve and switches are replaced, while counterSteerFactor is only limited. The
    // inputs are reset last, once the new settings are in place.
    if (VEKO_Input* input = Inputs()) {
        input->steeringCurve = preset->steeringCurve;
        input->steeringLimiter = preset->limitSteering;
        input->counterSteering = preset->counterSteering;
        input->counterSteerFactor =
            clampToRange(input->counterSteerFactor, preset->counterSteeringMinimum, preset->counterSteeringMaximum);
        input->ResetInputs();
    }

    VEKO_Axles* container = AxleManager();
    // Axle and friction settings are applied only when the list has at least two entries;
    // otherwise the axles and wheels keep their own.
    if (container && container->Axles().size() >= 2) {
        for (const auto& ref : container->Axles()) {
            VEKO_Axle* axle = ref.get();
            if (!axle) continue;
            // The preset can raise the anti-roll force but not lower it: with a minimum of 1000,
            // 500 becomes 1000 and 2000 stays.
            axle->antirollForce = std::max(axle->antirollForce, preset->antiRollMinimum);
            axle->steerSpeed = clampToRange(axle->steerSpeed, preset->steeringSpeedMinimum, preset->steeringSpeedMaximum);
            for (VEKO_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
                if (!wheel) continue;
                wheel->driftMode = preset->driftMode;
                // The curve set is chosen by the sign of the wheel object's local z, not by the
                // axle's flags or its place in the list. A z of exactly 0 takes the _R set.
                if (wheel->transform().localPosition().z > 0.0f) {
                    wheel->SetFrictionCurvesForward(preset->forwardExtremumSlip_F, preset->forwardExtremumValue_F,
                                                    preset->forwardAsymptoteSlip_F, preset->forwardAsymptoteValue_F);
                    wheel->SetFrictionCurvesSideways(preset->sidewaysExtremumSlip_F, preset->sidewaysExtremumValue_F,
                                                     preset->sidewaysAsymptoteSlip_F, preset->sidewaysAsymptoteValue_F);
                } else {
                    wheel->SetFrictionCurvesForward(preset->forwardExtremumSlip_R, preset->forwardExtremumValue_R,
                                                    preset->forwardAsymptoteSlip_R, preset->forwardAsymptoteValue_R);
                    wheel->SetFrictionCurvesSideways(preset->sidewaysExtremumSlip_R, preset->sidewaysExtremumValue_R,
                                                     preset->sidewaysAsymptoteSlip_R, preset->sidewaysAsymptoteValue_R);
                }
            }
        }
    }

    if (VEKO_Gearbox* gearbox = Gearbox()) {
        // The threshold is replaced, whereas the shifting time only has to fit the preset's range.
        gearbox->shiftThreshold = preset->gearShiftingThreshold;
        gearbox->shiftingTime =
            clampToRange(gearbox->shiftingTime, preset->gearShiftingDelayMinimum, preset->gearShiftingDelayMaximum);
    }

    // Differentials on inactive objects get the type as well, unlike in GetFinalDriveRatio, which
    // skips them.
    for (const auto& ref : Differentials())
        if (VEKO_Differential* differential = ref.get()) differential->differentialType = preset->differentialType;
}

// ---- life cycle -------------------------------------------------------------

void VEKO_CarController::onCreate() {
    // The car cannot run without its body.
    if (!getComponent<platform::Rigidbody>()) object().addComponent<platform::Rigidbody>();
    // Runs after the body check, so a body added just above already exists when the components are
    // gathered.
    GetAllComponents();
}

// Announces the car, queues its preset and resets it. The car counts as AI-driven when its add-on
// registry has an AI module, which decides the event raised.
void VEKO_CarController::onEnable() {
    VEKO_OtherAddons* registry = OtherAddonsManager();
    if (registry && registry->AI())
        VEKO_Events::Event_OnVEKOAISpawned(this);
    else
        VEKO_Events::Event_OnVEKOSpawned(this);
    // Subscribed under this object as the key, which is what onDisable uses to remove the
    // callback.
    VEKO_Events::OnBehaviorChanged.subscribe(this, [this] { CheckBehavior(); });
    CheckBehavior();
    // The preset routine is still waiting for the next physics step at this point, so the reset
    // comes before the preset values land.
    ResetVehicle();
}

void VEKO_CarController::onDisable() {
    VEKO_OtherAddons* registry = OtherAddonsManager();
    if (registry && registry->AI())
        VEKO_Events::Event_OnVEKOAIDestroyed(this);
    else
        VEKO_Events::Event_OnVEKODestroyed(this);
    // The callback captures this car, so leaving it subscribed would let a preset change call into
    // a disabled or destroyed object.
    VEKO_Events::OnBehaviorChanged.unsubscribe(this);
}

// The order matters: UpdateVehicleInputs fills gearInput_V and clutchInput_V, which
// UpdateDrivetrainMirror multiplies into the engine speed it derives from the wheels.
void VEKO_CarController::onPhysicsStep() {
    UpdatePlayerInputs();
    UpdateVehicleInputs();
    UpdateDrivetrainMirror();
}

void VEKO_CarController::UpdatePlayerInputs() {
    const VEKO_Input* input = Inputs();
    // Without an input module the _P values are left alone, so values set by other code remain.
    if (!input) return;
    if (canControl) {
        throttleInput_P = input->throttleInput;
        brakeInput_P = input->brakeInput;
        steerInput_P = input->steerInput;
        handbrakeInput_P = input->handbrakeInput;
        clutchInput_P = input->clutchInput;
        nosInput_P = input->nosInput;
        return;
    }
    // Without control the pedals and steering are released, while the input module's two switches
    // decide whether brake and handbrake are fully applied.
    throttleInput_P = steerInput_P = clutchInput_P = nosInput_P = 0.0f;
    brakeInput_P = input->applyBrakeOnDisable ? 1.0f : 0.0f;
    handbrakeInput_P = input->applyHandBrakeOnDisable ? 1.0f : 0.0f;
}

void VEKO_CarController::UpdateVehicleInputs() {
    // Cleared first, so the input of a missing module reads 0 and not a value from an earlier
    // step.
    fuelInput_V = throttleInput_V = brakeInput_V = steerInput_V = 0.0f;
    handbrakeInput_V = clutchInput_V = gearInput_V = nosInput_V = 0.0f;

    if (const VEKO_Engine* engine = Engine()) fuelInput_V = engine->fuelInput;
    // Averaged from the axles' own copies, not from throttleInput_P. A car without driven axles
    // therefore shows 0 here even at full throttle, and a new input appears only after the axles'
    // next frame update.
    throttleInput_V = groupAverage(PoweredAxles(), &VEKO_Axle::throttleInput);
    brakeInput_V = groupAverage(BrakedAxles(), &VEKO_Axle::brakeInput);
    steerInput_V = groupAverage(SteeredAxles(), &VEKO_Axle::steerInput);
    handbrakeInput_V = groupAverage(HandbrakedAxles(), &VEKO_Axle::handbrakeInput);

    if (const VEKO_Clutch* clutch = Clutch()) clutchInput_V = clutch->clutchInput;
    if (const VEKO_Gearbox* gearbox = Gearbox()) gearInput_V = gearbox->gearInput;
    // Reduced to 0 or 1 from the in-use flag, unlike nosInput_P, which holds the driver's request.
    if (VEKO_OtherAddons* registry = OtherAddonsManager())
        if (const VEKO_Nos* nos = registry->Nos()) nosInput_V = nos->nosInUse ? 1.0f : 0.0f;

    // Unlike the inputs above, the light flags are not cleared first, so they keep their last
    // values when there is no lights module.
    if (const VEKO_Lights* lights = Lights()) {
        lowBeamLights = lights->lowBeamHeadlights;
        highBeamLights = lights->highBeamHeadlights;
        indicatorsLeftLights = lights->indicatorsLeft;
        indicatorsRightLights = lights->indicatorsRight;
        indicatorsAllLights = lights->indicatorsAll;
    }
    // This is the eased angle before the axle's steerMultiplier, so the wheels may stand at a
    // different one.
    if (const VEKO_Axle* front = FrontAxle()) steerAngle = front->steerAngle;
}

// Copies engine and gearbox state first and then derives speeds from it. The ratios, wheel
// averages and body speed have to be current before the formulas below use them. Fields of a
// missing engine or gearbox keep their last values.
void VEKO_CarController::UpdateDrivetrainMirror() {
    if (const VEKO_Engine* engine = Engine()) {
        engineStarting = engine->engineStarting;
        engineRunning = engine->engineRunning;
        engineRPM = engine->engineRPM;
        minEngineRPM = engine->minEngineRPM;
        maxEngineRPM = engine->maxEngineRPM;
    }
    if (const VEKO_Gearbox* gearbox = Gearbox()) {
        currentGear = gearbox->currentGear;
        const auto& ratios = gearbox->gearRatios;
        // A gear index outside the list leaves the previous ratio in place instead of reading past
        // the end.
        if (currentGear >= 0 && currentGear < static_cast<int>(ratios.size()))
            currentGearRatio = ratios[static_cast<size_t>(currentGear)];
        // The last entry is used as the top gear when maximumSpeed is worked out below.
        if (!ratios.empty()) lastGearRatio = ratios.back();
        const VEKO_Gearbox::GearState state = gearbox->currentGearState.gearState;
        reversingNow = state == VEKO_Gearbox::GearState::InReverseGear;
        // Only the reverse gear gives -1; neutral and park count as 1.
        direction = reversingNow ? -1 : 1;
        shiftingNow = gearbox->shiftingNow;
        NGearNow = state == VEKO_Gearbox::GearState::Neutral;
    }

    differentialRatio = GetFinalDriveRatio();

    const AxleList& powered = PoweredAxles();
    const float r = GetAverageWheelRadius(powered);
    const float w = GetAverageWheelRPM(powered);
    const float s = GetAverageWheelSlip(powered);

    // Speed along the car's own forward axis, converted from m/s to km/h: 20 m/s is 72. It is
    // negative when rolling backwards, and sideways sliding does not count.
    if (const platform::Rigidbody* body = Rigid())
        speed = transform().inverseTransformDirection(body->velocity()).z * 3.6f;

    // Engine speed that the driven wheels would impose. Wheels at 500 rpm, a final drive of 3.9, a
    // gear ratio of 2 and gearInput_V 1 give 3900 rpm with clutchInput_V 0. A clutch input of 1 or
    // a gear input of 0 makes it 0, as the wheels are then cut off from the engine.
    tractionWheelRPM2EngineRPM = gearInput_V * (w * differentialRatio * currentGearRatio * (1.0f - clutchInput_V));
    // Circumference times revolutions per minute gives metres per minute, and 60 / 1000 turns that
    // into km/h. A radius of 0.35 at 500 rpm is about 66 km/h before blending with the body speed.
    wheelRPM2Speed = BlendWheelSpeed(kTwoPi * r * w * 60.0f / 1000.0f, speed, s);

    // A zero gear or final-drive ratio has no meaningful road speed.
    const bool ratiosUsable = currentGearRatio != 0.0f && differentialRatio != 0.0f;
    // The reverse path, from engine to road: 3900 rpm / 2 / 3.9 gives 500 wheel rpm, again about
    // 66 km/h at radius 0.35. It assumes a closed clutch and no slip.
    targetWheelSpeedForCurrentGear =
        ratiosUsable ? kTwoPi * r * 60.0f / 1000.0f * (engineRPM / currentGearRatio / differentialRatio) : 0.0f;
    // The limit set by gearing alone, without drag or engine power. A maxEngineRPM of 7000 with a
    // top gear of 0.8, final drive 3.9 and radius 0.35 gives about 296 km/h.
    maximumSpeed = (lastGearRatio != 0.0f && differentialRatio != 0.0f)
                       ? kTwoPi * r * (maxEngineRPM / lastGearRatio / differentialRatio) * 60.0f / 1000.0f
                       : 0.0f;

    if (const VEKO_Engine* engine = Engine()) producedEngineTorque = engine->producedTorqueAsNM;
    if (const VEKO_Gearbox* gearbox = Gearbox()) producedGearboxTorque = gearbox->producedTorqueAsNM;

    // Reset first, so a car whose differentials are all missing or inactive reports 0 and not its
    // last torque.
    producedDifferentialTorque = 0.0f;
    const auto& differentials = Differentials();
    if (!differentials.empty()) {
        const int active = ActiveDifferentials();
        // Guards the division below. The result is a mean, not a total: active differentials
        // producing 300 and 500 N·m are reported as 400.
        if (active > 0) {
            float sum = 0.0f;
            for (const auto& ref : differentials)
                if (const VEKO_Differential* d = ref.get(); d && d->object().activeInHierarchy())
                    sum += d->producedTorqueAsNM;
            producedDifferentialTorque = sum / static_cast<float>(active);
        }
    }
}

// ---- contacts ---------------------------------------------------------------

void VEKO_CarController::onContactEnter(const platform::Collision& collision) {
    // Listeners hear of the impact before the car's own modules handle it.
    VEKO_Events::Event_OnVEKOCollision(this, collision);
    if (VEKO_Damage* damage = Damage()) damage->OnCollision(collision);
    if (VEKO_Particles* particles = Particles()) particles->OnCollision(collision);
    if (VEKO_Audio* audio = Audio()) audio->OnCollision(collision);
}

// Raises the same event as a new contact, so listeners are called repeatedly while a contact lasts
// and cannot tell the two apart by the event. Damage and audio are not called here and react to
// the first touch only.
void VEKO_CarController::onContactStay(const platform::Collision& collision) {
    VEKO_Events::Event_OnVEKOCollision(this, collision);
    if (VEKO_Particles* particles = Particles()) particles->OnContactStay(collision);
}

// Only the particles need to know that a contact has ended; no event is raised.
void VEKO_CarController::onContactExit(const platform::Collision& collision) {
    if (VEKO_Particles* particles = Particles()) particles->OnContactExit(collision);
}

// The first five entries are settings that the code here does not write. The rest are rewritten by
// the physics-step updates while their source is present, so a value set from outside lasts only
// until the next step.
PLATFORM_REGISTER_COMPONENT(VEKO_CarController, VEKO_MainComponent) {
    t.field("canControl", &VEKO_CarController::canControl);
    t.field("externalControl", &VEKO_CarController::externalControl);
    t.field("ineffectiveBehavior", &VEKO_CarController::ineffectiveBehavior);
    t.field("useCustomBehavior", &VEKO_CarController::useCustomBehavior);
    t.field("customBehaviorIndex", &VEKO_CarController::customBehaviorIndex);
    t.field("engineRPM", &VEKO_CarController::engineRPM);
    t.field("minEngineRPM", &VEKO_CarController::minEngineRPM);
    t.field("maxEngineRPM", &VEKO_CarController::maxEngineRPM);
    t.field("currentGear", &VEKO_CarController::currentGear);
    t.field("currentGearRatio", &VEKO_CarController::currentGearRatio);
    t.field("lastGearRatio", &VEKO_CarController::lastGearRatio);
    t.field("differentialRatio", &VEKO_CarController::differentialRatio);
    t.field("speed", &VEKO_CarController::speed);
    t.field("wheelRPM2Speed", &VEKO_CarController::wheelRPM2Speed);
    t.field("maximumSpeed", &VEKO_CarController::maximumSpeed);
    t.field("tractionWheelRPM2EngineRPM", &VEKO_CarController::tractionWheelRPM2EngineRPM);
    t.field("targetWheelSpeedForCurrentGear", &VEKO_CarController::targetWheelSpeedForCurrentGear);
    t.field("producedEngineTorque", &VEKO_CarController::producedEngineTorque);
    t.field("producedGearboxTorque", &VEKO_CarController::producedGearboxTorque);
    t.field("producedDifferentialTorque", &VEKO_CarController::producedDifferentialTorque);
    t.field("direction", &VEKO_CarController::direction);
    t.field("engineStarting", &VEKO_CarController::engineStarting);
    t.field("engineRunning", &VEKO_CarController::engineRunning);
    t.field("shiftingNow", &VEKO_CarController::shiftingNow);
    t.field("NGearNow", &VEKO_CarController::NGearNow);
    t.field("reversingNow", &VEKO_CarController::reversingNow);
    t.field("steerAngle", &VEKO_CarController::steerAngle);
    t.field("fuelInput_V", &VEKO_CarController::fuelInput_V);
    t.field("throttleInput_V", &VEKO_CarController::throttleInput_V);
    t.field("brakeInput_V", &VEKO_CarController::brakeInput_V);
    t.field("steerInput_V", &VEKO_CarController::steerInput_V);
    t.field("handbrakeInput_V", &VEKO_CarController::handbrakeInput_V);
    t.field("clutchInput_V", &VEKO_CarController::clutchInput_V);
    t.field("gearInput_V", &VEKO_CarController::gearInput_V);
    t.field("nosInput_V", &VEKO_CarController::nosInput_V);
    t.field("throttleInput_P", &VEKO_CarController::throttleInput_P);
    t.field("brakeInput_P", &VEKO_CarController::brakeInput_P);
    t.field("steerInput_P", &VEKO_CarController::steerInput_P);
    t.field("handbrakeInput_P", &VEKO_CarController::handbrakeInput_P);
    t.field("clutchInput_P", &VEKO_CarController::clutchInput_P);
    t.field("nosInput_P", &VEKO_CarController::nosInput_P);
    t.field("lowBeamLights", &VEKO_CarController::lowBeamLights);
    t.field("highBeamLights", &VEKO_CarController::highBeamLights);
    t.field("indicatorsLeftLights", &VEKO_CarController::indicatorsLeftLights);
    t.field("indicatorsRightLights", &VEKO_CarController::indicatorsRightLights);
    t.field("indicatorsAllLights", &VEKO_CarController::indicatorsAllLights);
}
