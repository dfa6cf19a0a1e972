/*
 * Simulates a car engine in two loops that share member state. The frame loop turns the applied
 * throttle into fuelInput, adds idle fuel and runs the rev limiter. The physics step then moves
 * the engine speed, boost and temperature, computes torque from them and sends it on through
 * outputEvent. The step order matters, because torque reads the RPM, boost, temperature and knock
 * values set just before it. A separate part converts between top speed and final drive ratio,
 * writing the result into the car's differentials.
 */
#include "Vehicle/VEKO_Engine.h"

#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::math::clamp;
using platform::math::clamp01;
using platform::math::inverseLerp;
using platform::math::lerp;
using platform::math::moveTowards;

// Wheel radius times this is the distance rolled per wheel turn.
constexpr float kTwoPi = 2.0f * platform::math::PI;
constexpr float kStartDelay = 1.0f;           // s from StartEngine to running
constexpr float kStoppedRPMDrop = 5000.0f;    // RPM/s while not running
// At 15 cycles per second a cycle lasts about 67 ms, of which the first 20 ms are cut and the
// remaining 47 ms have fuel.
constexpr float kLimiterCutShare = 0.3f;      // share of each limiter cycle without fuel
constexpr float kLimiterRPMDrop = 20000.0f;   // RPM/s taken off the target during a cut
constexpr float kMaxTorqueFactor = 1.8f;      // |torque| cap as a multiple of maximumTorqueAsNM

// Gear ratio the engine turns at for the current gear; 1 when unknown.
float currentGearRatio(const VEKO_Gearbox* gearbox) {
    // A ratio of 1 keeps the coupling usable as a direct drive when there is no gearbox or no gear
    // table.
    if (!gearbox || gearbox->gearRatios.empty()) return 1.0f;
    const int gear = gearbox->currentGear;
    // currentGear is checked against both ends of the table before it is used as an index.
    if (gear < 0 || gear >= static_cast<int>(gearbox->gearRatios.size())) return 1.0f;
    return gearbox->gearRatios[static_cast<size_t>(gear)];
}

} // namespace

void VEKO_Engine::OnCreate() {
    VEKO_Component::OnCreate();
    // The old value is synced before the ratios are derived, so the first frame does not see a
    // change and derive them again.
    maximumSpeed_Old = maximumSpeed;
    UpdateMaximumSpeed();
}

void VEKO_Engine::OnStart() {
    VEKO_Component::OnStart();
    // The authored rate is saved once here because UpdateRPM overwrites engineAccelerationRate on
    // each step while dynamic acceleration is on.
    if (enableDynamicAcceleration) baseEngineAccelerationRate = engineAccelerationRate;
    if (autoCreateNMCurve) CheckAndCreateNMCurve();
}

void VEKO_Engine::StartEngine() {
    // engineStarting blocks a second routine while the first is still waiting out the delay.
    if (engineRunning || engineStarting) return;
    startRoutine(StartEngineRoutine());
}

platform::Routine VEKO_Engine::StartEngineRoutine() {
    engineRunning = false;
    engineStarting = true;
    co_await platform::WaitSeconds{kStartDelay};
    engineRunning = true;
    engineStarting = false;
}

void VEKO_Engine::StopEngine() { engineRunning = false; }

// Both the actual and the wanted RPM are set, so after DisableOverride the smoothing continues
// from the forced speed. While the override holds, UpdateInputs and UpdateRPM are skipped, and
// torque, turbo and temperature go on with the last fuelInput and engineLoad.
void VEKO_Engine::OverrideRPM(float targetRPM) {
    engineRPM = targetRPM;
    wantedEngineRPMRaw = targetRPM;
    overrideEngineRPM = true;
}

void VEKO_Engine::CheckAndCreateNMCurve() {
    if (!autoCreateNMCurve) return;
    // With the default fields the points are 750, 4000 and 7000 RPM. An authored curve is
    // replaced, so a car that needs its own must clear autoCreateNMCurve.
    NMCurve = platform::Curve{{minEngineRPM, 0.7f}, {peakRPM, 1.0f}, {maxEngineRPM, 0.85f}};
}

// ---- frame: throttle, idle and the rev limiter ------------------------------

void VEKO_Engine::onFrame() {
    if (!overrideEngineRPM) UpdateInputs(platform::Time::deltaTime());
    // Detects a maximumSpeed written from anywhere, so code that sets the field need not call
    // UpdateMaximumSpeed itself.
    if (maximumSpeed != maximumSpeed_Old) UpdateMaximumSpeed();
    maximumSpeed_Old = maximumSpeed;
}

void VEKO_Engine::UpdateInputs(float dt) {
    // Idle fuel fades out over a band of 10% either side of idle. With a 750 RPM idle the band is
    // 675 to 825, and a wanted RPM of 750 gives 0.5. The gate uses the actual RPM but the amount
    // uses the wanted RPM, which leads it.
    if (engineRPM <= 1.1f * minEngineRPM)
        idleInput = 1.0f - inverseLerp(0.9f * minEngineRPM, 1.1f * minEngineRPM, wantedEngineRPMRaw);
    else
        idleInput = 0.0f;

    const VEKO_CarController* car = CarController();
    // Idle fuel adds to the throttle, so the sum is capped at 1. Without a car the engine can
    // still idle.
    fuelInput = clamp01((car ? car->throttleInput_P : 0.0f) + idleInput);

    // The limiter starts 100 RPM below the maximum, at 6900 for a 7000 RPM engine. The timer runs
    // on only while the RPM stays there, so each new visit begins with a cut.
    if (engineRevLimiter && engineRPM >= maxEngineRPM - 100.0f) {
        revLimiterTimer += dt;
        // A frequency of 0 is one endless cycle: the cut never lifts.
        bool cut = true;
        if (revLimiterCutFrequency > 0.0f) {
            const float period = 1.0f / revLimiterCutFrequency;
            cut = std::fmod(revLimiterTimer, period) < kLimiterCutShare * period;
        }
        if (cut) {
            // The drop must be taken before fuelInput is zeroed, since it depends on the fuel
            // requested. It lowers the target rather than engineRPM, so the needle still falls
            // smoothly: a 20 ms frame takes off 400 RPM.
            if (fuelInput >= 0.5f) wantedEngineRPMRaw -= kLimiterRPMDrop * dt;
            fuelInput = 0.0f;
            cutFuel = true;
        } else {
            cutFuel = false;
        }
    } else {
        cutFuel = false;
        revLimiterTimer = 0.0f;
    }

    // This comes last because a stopped engine has a low RPM and would otherwise ask for full idle
    // fuel.
    if (!engineRunning) fuelInput = idleInput = 0.0f;
}

// ---- physics step -------------------------------------------------------------

void VEKO_Engine::onPhysicsStep() {
    // The order is fixed: RPM feeds boost, load feeds temperature, and all of them feed torque.
    // Emit comes last so receivers get this step's value.
    const float dt = platform::Time::fixedDeltaTime();
    if (!overrideEngineRPM) UpdateRPM(dt);
    UpdateTurbo(dt);
    UpdateTemperature(dt);
    GenerateTorque();
    ApplyNegativeFeedback();
    Emit();
}

void VEKO_Engine::UpdateRPM(float dt) {
    VEKO_CarController* car = CarController();
    VEKO_Clutch* clutch = car ? car->Clutch() : nullptr;

    // Position in the rev range, 0 at idle and 1 at maximum. It scales inertia, friction and the
    // closed-throttle drop below.
    const float r = inverseLerp(minEngineRPM, maxEngineRPM, engineRPM);
    // Inertia falls by up to a quarter at high revs and load, so the RPM reacts faster there.
    // engineLoad here is still the value from the previous step, as it is updated just below.
    sensitiveEngineInertia =
        lerp(engineInertia, 0.75f * engineInertia, clamp01(0.7f * r + 0.3f * clamp01(engineLoad)));

    float load = car ? car->throttleInput_P : 0.0f;
    // An engaged clutch adds up to 0.3 load even with no throttle. At clutchInput 0.2 it adds
    // 0.24; from 0.5 upward it adds nothing.
    if (clutch && clutch->clutchInput < 0.5f) load += 0.3f * (1.0f - clutch->clutchInput);
    engineLoad = clamp01(load);
    // Scaled from the saved base, not from the current rate, or the factor would compound on each
    // step. With a base of 0.75 the rate runs from 0.9 unloaded to 0.525 at full load.
    if (enableDynamicAcceleration) engineAccelerationRate = baseEngineAccelerationRate * lerp(1.2f, 0.7f, engineLoad);

    if (!enableKnockDetection) {
        knockFactor = 0.0f;
    } else {
        // Knock is strongest when the engine labours at low revs. For a 7000 RPM engine at full
        // load it is 0.8 up to 2100 RPM, 0.4 at 3150 and 0 from 4200.
        float k = clamp01((1.0f - inverseLerp(0.3f * maxEngineRPM, 0.6f * maxEngineRPM, engineRPM)) * engineLoad * 0.8f);
        // Heat adds knock at any RPM: 20 °C above optimal adds 0.25.
        if (simulateEngineTemperature && engineTemperature > optimalTemperature + 10.0f)
            k = clamp01(k + (engineTemperature - optimalTemperature - 10.0f) / 40.0f);
        knockFactor = k;
    }

    // A cold engine has up to 1.5 times the friction, falling to 1 at the optimal temperature. Up
    // to 20 °C above that nothing changes, then friction rises toward 1.3 at 150 °C.
    float temperatureFriction = 1.0f;
    if (simulateEngineTemperature) {
        if (engineTemperature < optimalTemperature)
            temperatureFriction = lerp(1.5f, 1.0f, inverseLerp(ambientTemperature, optimalTemperature, engineTemperature));
        else if (engineTemperature > optimalTemperature + 20.0f)
            temperatureFriction = lerp(1.0f, 1.3f, inverseLerp(optimalTemperature + 20.0f, 150.0f, engineTemperature));
    }
    // With the default 0.2 a warm engine goes from 0.2 at idle to 0.5 at maximum RPM, so it slows
    // more strongly at high revs.
    const float friction = (engineFriction + 0.3f * r) * temperatureFriction;

    float wanted = wantedEngineRPMRaw;
    const float accel = engineAccelerationRate;
    const float decel = engineDecelerationRate;
    const float fuel = fuelInput;
    if (!engineRunning) {
        wanted -= kStoppedRPMDrop * dt;
    } else if (clutch && clutch->clutchInput >= 0.9f) {
        // Clutch pressed: the engine revs freely, and falls faster without throttle.
        wanted += dt * accel * 8.5f * fuel * 1000.0f;
        wanted -= friction * decel * 7.2f * 1000.0f * dt;
        if (fuel <= 0.1f) wanted -= 200.0f * r * dt;
    } else {
        // With the defaults, full fuel adds 750 RPM per second and friction at idle takes off 70.
        // With the clutch pressed the same values give 6375 and 504. The wheels then pull the
        // result toward their own speed.
        wanted += dt * fuel * accel * 1000.0f;
        wanted -= dt * friction * decel * 1000.0f;
        CoupleToWheels(wanted, dt);
    }

    // The 100 RPM of headroom lets the engine pass its maximum slightly, while the lower bound
    // stops friction and the stopped drop from driving the target negative.
    wanted = clamp(wanted, 0.0f, maxEngineRPM + 100.0f);
    wantedEngineRPMRaw = wanted;
    // With the default inertia this is at most 0.07 s. engineVelocity carries the smoothing
    // between steps, so it must be reset wherever the RPM is set without smoothing.
    const float smoothTime = 0.35f * sensitiveEngineInertia;
    if (smoothTime > 0.0f && std::isfinite(smoothTime)) {
        engineRPM = platform::math::smoothDamp(engineRPM, wanted, engineVelocity, smoothTime, platform::math::INF, dt);
    } else {
        // No inertia in the data: follow the target at once.
        engineRPM = wanted;
        engineVelocity = 0.0f;
    }
}

// Blends wantedRPM toward the speed the driven wheels impose through the gear and final drive. The
// blend weakens as the clutch opens or the wheels spin, and this is how the car's speed raises or
// brakes the engine.
void VEKO_Engine::CoupleToWheels(float& wantedRPM, float dt) {
    VEKO_CarController* car = CarController();
    if (!car) return;
    VEKO_Clutch* clutch = car->Clutch();
    const float clutchValue = clutch ? clutch->clutchInput : 0.0f;
    if (clutch && clutchValue >= 0.95f) return;

    const VEKO_MainComponent::AxleList& powered = car->PoweredAxles();
    float rpmSum = 0.0f;
    int wheels = 0;
    for (VEKO_Axle* axle : powered) {
        for (VEKO_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
            if (!wheel) continue;
            if (platform::WheelCollider* physicsWheel = wheel->WheelCollider()) {
                rpmSum += physicsWheel->rpm();
                ++wheels;
            }
        }
    }
    // With no physics wheel the mean is 0, which ends in the early return below instead of a
    // division by zero.
    const float wheelRPM = wheels > 0 ? rpmSum / static_cast<float>(wheels) : 0.0f;
    const float gearRatio = currentGearRatio(car->Gearbox());
    const float finalDrive = car->Differentials().empty() ? 1.0f : car->GetFinalDriveRatio();
    const float slip = car->GetAverageWheelSlip(powered);
    const float slipTerm = slip * car->throttleInput_V;
    // Squaring ignores the sign of slip and spares small slip. A slip term of 0.5 gives a spin of
    // 0.85, and from about 0.71 it reaches the full 1.7.
    const float spin = lerp(0.0f, 1.7f, clamp01(2.0f * slipTerm * slipTerm));

    const float target = wheelRPM * gearRatio * finalDrive;
    // A zero target, from standing wheels or a zero gear ratio, must not pull the engine to 0. A
    // NaN would stay in wantedEngineRPMRaw, which feeds its own next step.
    if (target == 0.0f || std::isnan(target)) return;
    // An automatic clutch slips rather than let stalled wheels (a car against a wall) drag a
    // running engine below its idle.
    const bool holdIdle = engineRunning && clutch && clutch->automaticClutch;
    const float coupled = holdIdle ? std::max(std::fabs(target), minEngineRPM) : std::fabs(target);
    // With the default rate, a closed clutch and a 20 ms step the blend is 0.081 without wheelspin
    // and 0.03 at full spin. The magnitude of the target is used, so reverse also gives a positive
    // RPM.
    wantedRPM = lerp(wantedRPM, coupled,
                     clamp01((2.7f - spin) * (1.0f - clutchValue) * engineCouplingToWheelsRate * dt));
}

void VEKO_Engine::UpdateTurbo(float dt) {
    // Without a running turbo engine the boost bleeds off at 10 psi per second. lastFuelInput is
    // still kept current, so a later step does not mistake an old value for a throttle lift.
    if (!engineRunning || !turboCharged) {
        turboBlowOut = false;
        turboChargePsi = moveTowards(turboChargePsi, 0.0f, 10.0f * dt);
        lastFuelInput = fuelInput;
        return;
    }
    // With default limits the turbo spools between 1125 and 5600 RPM. The exponent delays the
    // boost: halfway through, at full fuel, the target is about 4.2 of 12 psi.
    const float spool = inverseLerp(1.5f * minEngineRPM, 0.8f * maxEngineRPM, engineRPM);
    const float target = std::pow(spool, 1.5f) * maxTurboChargePsi * fuelInput;
    turboChargePsi = moveTowards(turboChargePsi, target, dt * (10.0f * clamp01(fuelInput) + 10.0f));
    // True only on the step in which fuel falls through the threshold with enough boost left.
    // fuelInput is what counts, so a limiter cut can trigger it as well as a lifted throttle.
    turboBlowOut = lastFuelInput >= throttleLiftThreshold && fuelInput < throttleLiftThreshold &&
                   turboChargePsi > turboBlowOffMinPsi;
    lastFuelInput = fuelInput;
}

void VEKO_Engine::UpdateTemperature(float dt) {
    if (!simulateEngineTemperature) return;
    // With 20 °C ambient a running engine heads for 85 °C unloaded and 115 °C at full load.
    const float target = engineRunning ? ambientTemperature + 65.0f + 30.0f * engineLoad : ambientTemperature;
    const float rate = engineRunning ? 2.0f : 5.0f; // °C/s
    engineTemperature = moveTowards(engineTemperature, target, rate * dt);
    engineTemperature = clamp(engineTemperature, ambientTemperature, 150.0f);
}

void VEKO_Engine::GenerateTorque() {
    if (!engineRunning) {
        producedTorqueAsNM = 0.0f; // multiplier waits for the engine to run again
        return;
    }
    // The curve gives a fraction of maximumTorqueAsNM, so a curve value of 0.85 with 200 N·m and
    // half fuel yields 85 N·m before the factors below.
    float torque = NMCurve.evaluate(engineRPM) * maximumTorqueAsNM * fuelInput;

    // Cold costs up to 15% of the torque. Heat costs nothing until 15 °C above optimal, then up to
    // 30% at 150 °C.
    if (simulateEngineTemperature) {
        if (engineTemperature < optimalTemperature)
            torque *= lerp(0.85f, 1.0f, inverseLerp(ambientTemperature, optimalTemperature, engineTemperature));
        else if (engineTemperature > optimalTemperature + 15.0f)
            torque *= lerp(1.0f, 0.7f, inverseLerp(optimalTemperature + 15.0f, 150.0f, engineTemperature));
    }
    if (enableVVT && engineRPM >= vvtOptimalRange.x && engineRPM <= vvtOptimalRange.y) torque *= vvtTorqueMultiplier;
    torque *= 1.0f - 0.3f * knockFactor;
    // The gain is proportional to boost: 6 of 12 psi with a coefficient of 1.25 gives a factor of
    // 1.125.
    if (turboCharged && turboChargePsi > 0.0f && maxTurboChargePsi > 0.0f)
        torque *= 1.0f + turboChargePsi / maxTurboChargePsi * (turboChargerCoEfficient - 1.0f);
    torque *= multiplier;

    // The cap comes after the multiplier, so no outside factor can push a 200 N·m engine beyond
    // 360 N·m in either direction.
    const float limit = kMaxTorqueFactor * std::fabs(maximumTorqueAsNM);
    producedTorqueAsNM = std::isnan(torque) ? 0.0f : clamp(torque, -limit, limit);
    // Used up here, so a lasting torque change has to be set again before each physics step.
    multiplier = 1.0f;
}

// Passes a braking intensity to driven wheels that turn faster than the current gear allows, while
// a gear is engaged and the clutch is not pressed.
void VEKO_Engine::ApplyNegativeFeedback() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    VEKO_Gearbox* gearbox = car->Gearbox();
    VEKO_Clutch* clutch = car->Clutch();
    if (!gearbox || !clutch || car->Differentials().empty()) return;
    if (clutch->clutchInput >= 0.9f || gearbox->gearInput <= 0.0f) return;

    const float target = car->targetWheelSpeedForCurrentGear; // km/h
    // The excess below is divided by this target.
    if (platform::math::approximately(target, 0.0f)) return;
    for (VEKO_Axle* axle : car->PoweredAxles()) {
        for (VEKO_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
            if (!wheel) continue;
            const float wheelSpeed = std::fabs(wheel->wheelRPM2Speed);
            if (wheelSpeed <= target) continue;
            const float excess = (wheelSpeed - target) / target;
            if (excess <= 0.1f) continue;
            // A smooth ramp from 10% to 80% excess. With a target of 100 km/h, a wheel at 145 has
            // an excess of 0.45, so b and the intensity are both 0.5. Intensities under 0.05 are
            // dropped, so feedback really begins near 120 km/h.
            const float b = clamp01((excess - 0.1f) / 0.7f);
            const float intensity = b * b * (3.0f - 2.0f * b);
            if (intensity >= 0.05f) wheel->AddNegativeFeedback(intensity);
        }
    }
}

// Runs on each physics step, also with 0 N·m, so receivers do not keep torque from a stopped
// engine. The same output object is reused for each call.
void VEKO_Engine::Emit() {
    if (!output) output = std::make_unique<VEKO_Output>();
    output->NM = producedTorqueAsNM;
    outputEvent.Invoke(*output);
}

// ---- final drive and top speed ---------------------------------------------------

bool VEKO_Engine::CollectDrivenGeometry(DrivenGeometry& out) {
    VEKO_CarController* car = CarController();
    if (!car) return false;
    VEKO_Gearbox* gearbox = car->object().getComponentInChildren<VEKO_Gearbox>(true);
    if (!gearbox || gearbox->gearRatios.empty()) return false;
    out.lastGearRatio = gearbox->gearRatios.back();
    out.differentials.clear();
    float sum = 0.0f;
    for (VEKO_Differential* differential : car->object().getComponentsInChildren<VEKO_Differential>(true)) {
        VEKO_Axle* axle = differential->connectedAxle.get();
        // Skipped differentials count neither in the mean circumference nor among those that
        // receive a new ratio.
        if (!axle || !differential->object().activeInHierarchy()) continue;
        out.differentials.push_back(differential);
        sum += kTwoPi * car->GetAverageWheelRadius(axle);
    }
    if (out.differentials.empty()) return false;
    out.circumference = sum / static_cast<float>(out.differentials.size());
    return true;
}

void VEKO_Engine::UpdateMaximumSpeed() {
    DrivenGeometry g;
    if (!CollectDrivenGeometry(g)) return;
    // Without wheel radii the derivation has nothing to go on: keep the authored ratios.
    if (g.lastGearRatio > 0.0f && maximumSpeed > 0.0f && g.circumference > 0.0f) {
        // Wheel speed at maximum RPM in the last gear, converted from metres per minute to km/h,
        // divided by the wanted speed. For example, 2.2 m, 7000 RPM and a ratio of 0.8 give 1155
        // km/h, and 1155 / 240 is a final drive of 4.81.
        const float finalDrive = g.circumference * (maxEngineRPM / g.lastGearRatio) * 60.0f / 1000.0f / maximumSpeed;
        for (VEKO_Differential* differential : g.differentials) differential->finalDriveRatio = finalDrive;
    }
    // The garage's speed upgrade keeps its own default top speed; it takes
    // this value once that upgrade exists.
}

void VEKO_Engine::RetrieveMaximumSpeed() {
    DrivenGeometry g;
    if (!CollectDrivenGeometry(g)) return;
    float finalDrive = 0.0f;
    // Differing final drives are averaged, so the resulting speed is that of a mean drivetrain.
    for (const VEKO_Differential* differential : g.differentials) finalDrive += differential->finalDriveRatio;
    finalDrive /= static_cast<float>(g.differentials.size());
    if (g.lastGearRatio <= 0.0f || finalDrive <= 0.0f) return; // no top speed through a zero ratio
    // Both fields are set together, or onFrame would see a change and write the averaged ratio
    // back into each differential.
    maximumSpeed = maximumSpeed_Old = g.circumference * (maxEngineRPM / g.lastGearRatio / finalDrive) * 60.0f / 1000.0f;
}

// ---- reset ------------------------------------------------------------------------

void VEKO_Engine::Reload() {
    engineStarting = false;
    // engineRunning is kept, so a running engine resumes at idle. Target and actual RPM match and
    // the velocity is zeroed below, leaving no leftover motion in the smoothing.
    engineRPM = wantedEngineRPMRaw = engineRunning ? minEngineRPM : 0.0f;
    engineVelocity = 0.0f;
    multiplier = 1.0f;
    fuelInput = idleInput = producedTorqueAsNM = 0.0f;
    cutFuel = false;
    revLimiterTimer = 0.0f;
    if (turboCharged) {
        turboChargePsi = turboChargePsi_Old = 0.0f;
        turboBlowOut = false;
    }
    // Starts partly warm: with 20 °C ambient it is 40 °C, so the cold friction and torque
    // penalties apply at first.
    if (simulateEngineTemperature) engineTemperature = ambientTemperature + 20.0f;
    engineLoad = knockFactor = 0.0f;
    sensitiveEngineInertia = engineInertia;
}

// Live state such as engineRPM and engineVelocity is registered next to the tuning values.
PLATFORM_REGISTER_COMPONENT(VEKO_Engine, VEKO_Component) {
    t.field("overrideEngineRPM", &VEKO_Engine::overrideEngineRPM);
    t.field("engineRunning", &VEKO_Engine::engineRunning);
    t.field("engineStarting", &VEKO_Engine::engineStarting);
    t.field("engineRPM", &VEKO_Engine::engineRPM);
    t.field("minEngineRPM", &VEKO_Engine::minEngineRPM);
    t.field("maxEngineRPM", &VEKO_Engine::maxEngineRPM);
    t.field("engineAccelerationRate", &VEKO_Engine::engineAccelerationRate);
    t.field("enableDynamicAcceleration", &VEKO_Engine::enableDynamicAcceleration);
    t.field("baseEngineAccelerationRate", &VEKO_Engine::baseEngineAccelerationRate);
    t.field("engineCouplingToWheelsRate", &VEKO_Engine::engineCouplingToWheelsRate);
    t.field("engineDecelerationRate", &VEKO_Engine::engineDecelerationRate);
    t.field("wantedEngineRPMRaw", &VEKO_Engine::wantedEngineRPMRaw);
    t.field("engineVelocity", &VEKO_Engine::engineVelocity);
    t.field("NMCurve", &VEKO_Engine::NMCurve);
    t.field("autoCreateNMCurve", &VEKO_Engine::autoCreateNMCurve);
    t.field("maximumTorqueAsNM", &VEKO_Engine::maximumTorqueAsNM);
    t.field("peakRPM", &VEKO_Engine::peakRPM);
    t.field("engineRevLimiter", &VEKO_Engine::engineRevLimiter);
    t.field("cutFuel", &VEKO_Engine::cutFuel);
    t.field("revLimiterCutFrequency", &VEKO_Engine::revLimiterCutFrequency);
    t.field("revLimiterTimer", &VEKO_Engine::revLimiterTimer);
    t.field("turboCharged", &VEKO_Engine::turboCharged);
    t.field("turboChargePsi", &VEKO_Engine::turboChargePsi);
    t.field("turboChargePsi_Old", &VEKO_Engine::turboChargePsi_Old);
    t.field("maxTurboChargePsi", &VEKO_Engine::maxTurboChargePsi);
    t.field("turboChargerCoEfficient", &VEKO_Engine::turboChargerCoEfficient);
    t.field("turboBlowOut", &VEKO_Engine::turboBlowOut);
    t.field("multiplier", &VEKO_Engine::multiplier);
    t.field("engineFriction", &VEKO_Engine::engineFriction);
    t.field("engineInertia", &VEKO_Engine::engineInertia);
    t.field("sensitiveEngineInertia", &VEKO_Engine::sensitiveEngineInertia);
    t.field("engineLoad", &VEKO_Engine::engineLoad);
    t.field("producedTorqueAsNM", &VEKO_Engine::producedTorqueAsNM);
    t.field("fuelInput", &VEKO_Engine::fuelInput);
    t.field("idleInput", &VEKO_Engine::idleInput);
    t.field("simulateEngineTemperature", &VEKO_Engine::simulateEngineTemperature);
    t.field("engineTemperature", &VEKO_Engine::engineTemperature);
    t.field("optimalTemperature", &VEKO_Engine::optimalTemperature);
    t.field("ambientTemperature", &VEKO_Engine::ambientTemperature);
    t.field("enableVVT", &VEKO_Engine::enableVVT);
    t.field("vvtOptimalRange", &VEKO_Engine::vvtOptimalRange);
    t.field("vvtTorqueMultiplier", &VEKO_Engine::vvtTorqueMultiplier);
    t.field("enableKnockDetection", &VEKO_Engine::enableKnockDetection);
    t.field("knockFactor", &VEKO_Engine::knockFactor);
    t.field("maximumSpeed", &VEKO_Engine::maximumSpeed);
    t.field("maximumSpeed_Old", &VEKO_Engine::maximumSpeed_Old);
    t.field("outputEvent", &VEKO_Engine::outputEvent);
    t.field("turboBlowOffMinPsi", &VEKO_Engine::turboBlowOffMinPsi);
    t.field("throttleLiftThreshold", &VEKO_Engine::throttleLiftThreshold);
    t.field("lastFuelInput", &VEKO_Engine::lastFuelInput);
}
