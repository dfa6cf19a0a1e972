/*
 * Runs a scripted road test as a state machine: onPhysicsStep moves through the phases and takes
 * the measurements, while onFrame copies the chosen pedals and steering into the player's input
 * record. Drive links the two by storing the inputs in members, where they stay in force until its
 * next call. Enter stamps m_phaseStart, from which the limits of a phase are counted. The phases
 * follow the order of the enum, though the slow circle can end the run early. Results gather in
 * m_summary, and a value that was not reached keeps its default.
 */
#include "Demo/DemoDriver.h"

#include "Base/VEKO_Singleton.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/physics/Rigidbody.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace platform;

namespace {

constexpr float kStopSpeed = 0.5f;       // km/h counted as standing
// One slow sample is not a stop: the count has to reach this many steps in a row, and a faster
// step sets it back to zero.
constexpr int kStillSteps = 10;          // physics steps below kStopSpeed that end a stop
// Automatic reverse engages at a full brake below 3 km/h; finish the stop
// under it on a lighter pedal and the handbrake.
constexpr float kCreepSpeed = 5.0f;      // km/h
constexpr float kHoldingBrake = 0.7f;    // 0..1, below the reverse threshold
constexpr float kCircleTimeLimit = 60.0f; // s before a circle that never closes is given up
constexpr float kCircle60Speed = 60.0f;   // km/h
constexpr float kCircle60Steer = -0.25f;  // steering input held on the 60 km/h circle: to the left, clear of the grass strip
constexpr float kCircle60Settle = 5.0f;   // s before measuring
constexpr float kCircle60Measure = 2.0f;  // s measured
constexpr float kOvalRadius = 480.0f;     // m, flat-out circle around the scene origin
constexpr float kLookAhead = 60.0f;       // m of arc ahead the driver aims at
constexpr float kFullSteerError = 20.0f;  // degrees of heading error that take full steering
constexpr float kLevelCheck = 5.0f;       // s between level-off checks
constexpr float kLevelGain = 0.5f;        // km/h gained per check that counts as levelled off
constexpr float kTopSpeedTimeLimit = 150.0f; // s before a run that never levels off is given up

// Heading about the vertical axis, degrees.
float Yaw(const Object& object) {
    // The angle runs from +z towards +x, so facing +z gives 0 and facing +x gives 90. It wraps at
    // 180, which is why UpdateCircle adds up differences and not headings.
    const Vec3 f = object.forward();
    return std::atan2(f.x, f.z) * math::RAD2DEG;
}

// Reverse and neutral are tested first because currentGear is a zero-based forward index: 0 prints
// as "1".
std::string GearName(const VEKO_CarController& car) {
    if (car.reversingNow) return "R";
    if (car.NGearNow) return "N";
    return std::to_string(car.currentGear + 1);
}

// Mean horizontal distance of the points from their centroid. The points are
// even in time at a steady speed around one full circle, so the centroid is
// the circle's centre.
float CircleRadius(const std::vector<Vec3>& points) {
    // No points gives -1, so a wheel without a path loses the std::max in UpdateCircle and the
    // other radii decide.
    if (points.empty()) return -1.0f;
    Vec3 centre;
    for (const Vec3& p : points) centre += p;
    centre = centre / static_cast<float>(points.size());
    float sum = 0.0f;
    // Height is dropped from both points, so slopes and body movement do not lengthen the radius.
    for (const Vec3& p : points) sum += Vec3::distance(Vec3(p.x, 0.0f, p.z), Vec3(centre.x, 0.0f, centre.z));
    return sum / static_cast<float>(points.size());
}

std::string Number(float value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

} // namespace

// The car is looked up again whenever the reference is missing, so one that spawns after this
// component is still picked up. Returns null until then, and onPhysicsStep skips the step.
VEKO_CarController* DemoDriver::Car() {
    if (car.missing())
        if (VEKO_SceneManager* manager = VEKO_Singleton<VEKO_SceneManager>::Instance())
            car = manager->activePlayerVehicle.get();
    return car.get();
}

// Only stores the values. They reach the car when onFrame writes the record, so a phase may call
// this once per physics step whatever the frame rate.
void DemoDriver::Drive(float throttle, float brake, float steer, float handbrake) {
    m_throttle = throttle;
    m_brake = brake;
    m_steer = steer;
    m_handbrake = handbrake;
}

void DemoDriver::onFrame() {
    // Before a car is found the record is left alone. After Done it is still written, so the last
    // inputs given to Drive keep acting.
    if (m_phase == Phase::FindCar) return;
    VEKO_InputManager* manager = VEKO_Singleton<VEKO_InputManager>::Instance();
    VEKO_Inputs* record = manager ? manager->GetInputs().get() : nullptr;
    if (!record) return;
    record->throttleInput = m_throttle;
    record->brakeInput = m_brake;
    record->steerInput = m_steer;
    record->handbrakeInput = m_handbrake;
    // Clutch and nitro are zeroed in each frame so that real player input cannot disturb the run.
    record->clutchInput = 0.0f;
    record->nosInput = 0.0f;
}

void DemoDriver::Enter(Phase phase) {
    m_phase = phase;
    m_phaseStart = m_time;
}

void DemoDriver::Telemetry(const VEKO_CarController& vehicle) {
    // The small tolerance absorbs rounding in the summed clock: 0.99995 s already counts as 1 s.
    // The next line is due a fixed second after the last due time, not after the print, so the
    // lines do not drift.
    if (!printTelemetry || m_time + 1e-4f < m_nextTelemetry) return;
    m_nextTelemetry += 1.0f;
    Log::info("t " + Number(m_time, 1) + " s  speed " + Number(vehicle.speed, 1) + " km/h  rpm " +
              Number(vehicle.engineRPM, 0) + "  gear " + GearName(vehicle));
}

void DemoDriver::onPhysicsStep() {
    if (m_phase == Phase::Done) return;
    VEKO_CarController* vehicle = Car();
    if (!vehicle) return;
    // The clock starts on the step after the car is found, and stands still in steps without a
    // car.
    if (m_phase != Phase::FindCar) m_time += Time::deltaTime();

    const float speed = vehicle->speed; // km/h, signed
    // Top speed covers the whole run, in either direction of travel.
    m_summary.topSpeed = std::max(m_summary.topSpeed, std::abs(speed));
    if (!vehicle->reversingNow && !vehicle->NGearNow)
        m_summary.maxGear = std::max(m_summary.maxGear, vehicle->currentGear + 1);
    Telemetry(*vehicle);

    switch (m_phase) {
    case Phase::FindCar:
        // Falls through, so the engine start is handled in the same step that finds the car.
        Enter(Phase::StartEngine);
        [[fallthrough]];

    case Phase::StartEngine:
        // The handbrake holds the car while the engine starts.
        Drive(0.0f, 0.0f, 0.0f, 1.0f);
        if (vehicle->engineRunning) {
            // An engine that already runs comes straight here, so the acceleration time never
            // includes starting it.
            m_throttleStart = m_time;
            Enter(Phase::Accelerate);
        } else if (!vehicle->engineStarting && !m_startRequested) {
            // The start button toggles: press it only while the engine is off.
            if (VEKO_InputManager* manager = VEKO_Singleton<VEKO_InputManager>::Instance()) manager->StartEngine();
            // Latched, because a second press would toggle the engine again.
            m_startRequested = true;
        }
        break;

    case Phase::Accelerate:
    case Phase::HoldGear: {
        // Both phases keep full throttle and differ only in what ends them.
        Drive(1.0f, 0.0f, 0.0f, 0.0f);
        const int gear = vehicle->currentGear + 1;
        // A gear is added only when it differs from the last entry: 1, 1, 2, 2, 3 is stored as 1,
        // 2, 3.
        if (!vehicle->reversingNow && !vehicle->NGearNow && (m_summary.gears.empty() || m_summary.gears.back() != gear))
            m_summary.gears.push_back(gear);
        if (m_phase == Phase::Accelerate && speed >= targetSpeed) {
            m_summary.zeroTo100 = m_time - m_throttleStart;
            Enter(Phase::HoldGear);
        }
        // Tested in the same step that enters HoldGear, so a car already in the wanted gear goes
        // on to brake at once. A shift in progress is waited out first.
        if (m_phase == Phase::HoldGear && gear >= holdUntilGear && !vehicle->shiftingNow) {
            m_measuringBrake = false;
            m_brakeDistance = 0.0f;
            m_stillSteps = 0;
            Enter(Phase::Brake);
        }
        break;
    }

    case Phase::Brake: {
        const Vec3 position = vehicle->transform().position();
        // The car may be faster than targetSpeed when braking starts, since HoldGear kept
        // accelerating. Measuring therefore waits until the speed has dropped to targetSpeed, then
        // sums the distance step by step.
        if (!m_measuringBrake && speed <= targetSpeed) {
            m_measuringBrake = true;
            m_lastPosition = position;
        } else if (m_measuringBrake) {
            m_brakeDistance += Vec3::distance(position, m_lastPosition);
            m_lastPosition = position;
        }
        // ABS counts only inside the measured part of the stop.
        if (const VEKO_Stability* aids = vehicle->Stability(); aids && m_measuringBrake && aids->ABSEngaged)
            m_summary.brakingWithABS = true;
        if (std::abs(speed) > kCreepSpeed)
            Drive(0.0f, 1.0f, 0.0f, 0.0f);
        else
            Drive(0.0f, kHoldingBrake, 0.0f, 1.0f);
        m_stillSteps = std::abs(speed) < kStopSpeed ? m_stillSteps + 1 : 0;
        if (m_stillSteps >= kStillSteps) {
            if (m_measuringBrake) m_summary.braking100To0 = m_brakeDistance;
            m_measuringCircle = false;
            m_settledSince = -1.0f;
            for (std::vector<Vec3>& path : m_circlePoints) path.clear();
            Enter(Phase::Circle);
        }
        break;
    }

    case Phase::Circle:
        UpdateCircle(*vehicle);
        break;

    case Phase::Circle60:
        UpdateCircle60(*vehicle);
        break;

    case Phase::TopSpeed:
        UpdateTopSpeed(*vehicle);
        break;

    case Phase::Done:
        break;
    }
}

void DemoDriver::UpdateCircle(VEKO_CarController& vehicle) {
    const float speed = vehicle.speed;
    // Hold a slow, steady speed: a little throttle below it, a light brake above.
    const float error = circleSpeed - speed; // km/h
    // With circleSpeed 15, a speed of 10 gives 0.15 + 0.04 * 5 = 0.35 throttle. At 20 the throttle
    // clamps to 0 and the brake is 0.05 * 5 = 0.25.
    const float throttle = math::clamp(0.15f + 0.04f * error, 0.0f, 0.6f);
    // Up to 3 km/h too fast the brake stays off, so throttle and brake do not alternate around the
    // wanted speed.
    const float brake = error < -3.0f ? math::clamp(-0.05f * error, 0.0f, kHoldingBrake) : 0.0f;
    Drive(brake > 0.0f ? 0.0f : throttle, brake, 1.0f, 0.0f);

    const Object& body = vehicle.transform();
    if (!m_measuringCircle) {
        // Steady means within 20 percent: between 12 and 18 km/h for a circleSpeed of 15.
        const bool steady = std::abs(error) < 0.2f * circleSpeed;
        if (!steady) {
            // Leaving the band restarts the settling time; -1 marks that no steady stretch is
            // running.
            m_settledSince = -1.0f;
        } else if (m_settledSince < 0.0f) {
            m_settledSince = m_time;
        } else if (m_time - m_settledSince >= circleSettleTime) {
            m_measuringCircle = true;
            m_yawTravelled = 0.0f;
            m_lastYaw = Yaw(body);
        }
    } else {
        const float yaw = Yaw(body);
        // deltaAngle takes the short way round, so going from 179 to -179 degrees adds 2 and not
        // 358.
        m_yawTravelled += std::abs(math::deltaAngle(m_lastYaw, yaw));
        m_lastYaw = yaw;
        m_circlePoints[0].push_back(body.position());
        if (const VEKO_Axle* front = vehicle.FrontAxle()) {
            if (const VEKO_WheelCollider* left = front->leftWheelCollider.get())
                m_circlePoints[1].push_back(left->transform().position());
            if (const VEKO_WheelCollider* right = front->rightWheelCollider.get())
                m_circlePoints[2].push_back(right->transform().position());
        }
        // Ending at one full turn also gives CircleRadius the evenly covered circle its centroid
        // needs.
        if (m_yawTravelled >= 360.0f) {
            m_summary.centreTurnRadius = CircleRadius(m_circlePoints[0]);
            // The outer wheel runs the larger circle.
            m_summary.turnRadius =
                std::max({m_summary.centreTurnRadius, CircleRadius(m_circlePoints[1]), CircleRadius(m_circlePoints[2])});
            Drive(0.0f, kHoldingBrake, 0.0f, 1.0f);
            m_lateralSum = 0.0f;
            m_lateralSteps = 0;
            m_circle60Steering = false;
            Enter(measureBodyForces ? Phase::Circle60 : Phase::Done);
            return;
        }
    }
    // Counted from the start of the phase, settling included. Giving up here also skips the two
    // later circles.
    if (m_time - m_phaseStart > kCircleTimeLimit) {
        Log::warning("DemoDriver: the circle did not close within " + Number(kCircleTimeLimit, 0) + " s");
        Drive(0.0f, kHoldingBrake, 0.0f, 1.0f);
        Enter(Phase::Done);
    }
}

void DemoDriver::UpdateCircle60(VEKO_CarController& vehicle) {
    const float error = kCircle60Speed - vehicle.speed; // km/h
    // An error of 2 km/h gives 0.3 + 0.3 = 0.6 throttle, and from about 4.7 km/h below the target
    // it is full.
    const float throttle = math::clamp(0.3f + 0.15f * error, 0.0f, 1.0f);
    // Up to speed in a straight line first, then into the circle, as a
    // skid-pad test is driven.
    if (!m_circle60Steering && std::abs(error) < 3.0f) {
        m_circle60Steering = true;
        // The phase clock restarts as steering begins, so settling and the time limit both count
        // from the entry into the circle.
        m_phaseStart = m_time;
    }
    Drive(throttle, error < -3.0f ? 0.3f : 0.0f, m_circle60Steering ? kCircle60Steer : 0.0f, 0.0f);
    const float inPhase = m_time - m_phaseStart;
    if (m_circle60Steering && inPhase > kCircle60Settle && std::abs(error) < 3.0f) {
        if (const platform::Rigidbody* body = vehicle.Rigid()) {
            // On a steady circle the lateral acceleration is speed times yaw rate: 16.7 m/s at 0.5
            // rad/s gives about 8.3 m/s².
            m_lateralSum += body->velocity().magnitude() * std::abs(body->angularVelocity().y);
            ++m_lateralSteps;
        }
    }
    // Only steps near 60 km/h were counted, so the measured time may be made of separate
    // stretches.
    if (m_lateralSteps * Time::fixedDeltaTime() >= kCircle60Measure) {
        m_summary.lateralAcceleration60 = m_lateralSum / static_cast<float>(m_lateralSteps);
        m_checkSpeed = 0.0f;
        m_nextCheck = m_time + kLevelCheck;
        Enter(Phase::TopSpeed);
    } else if (inPhase > kCircleTimeLimit) {
        // The flat-out run still follows; only the lateral acceleration keeps its -1.
        Log::warning("DemoDriver: the 60 km/h circle never settled");
        Enter(Phase::TopSpeed);
    }
}

void DemoDriver::UpdateTopSpeed(VEKO_CarController& vehicle) {
    // Pure pursuit of a point ahead on a big circle around the origin, anticlockwise seen from above.
    const Object& body = vehicle.transform();
    const Vec3 p = body.position();
    // The aim point leads the car by 60 / 480 = 0.125 rad, about 7 degrees. Its radius is fixed,
    // so a car starting elsewhere is drawn onto the circle.
    const float angle = std::atan2(p.z, p.x) + kLookAhead / kOvalRadius;
    const Vec3 target(kOvalRadius * std::cos(angle), p.y, kOvalRadius * std::sin(angle));
    const Vec3 forward(body.forward().x, 0.0f, body.forward().z);
    const float headingError = Vec3::signedAngle(forward, target - p, Vec3::up()); // degrees, + to the right
    // A heading error of 10 degrees gives half steering, 20 or more gives full lock.
    Drive(1.0f, 0.0f, math::clamp(headingError / kFullSteerError, -1.0f, 1.0f), 0.0f);

    if (m_time >= m_nextCheck) {
        const float inPhase = m_time - m_phaseStart;
        // Levelled off needs more than 20 s in the phase and under 0.5 km/h gained since the last
        // check, so a slow beginning is not taken for top speed.
        const bool level = inPhase > 4.0f * kLevelCheck && vehicle.speed - m_checkSpeed < kLevelGain;
        m_checkSpeed = vehicle.speed;
        m_nextCheck = m_time + kLevelCheck;
        if (level || inPhase > kTopSpeedTimeLimit) {
            if (level) {
                m_summary.dragTopSpeed = vehicle.speed;
                m_summary.dragTopSpeedRPM = vehicle.engineRPM;
            } else {
                Log::warning("DemoDriver: the speed did not level off within " + Number(kTopSpeedTimeLimit, 0) + " s");
            }
            m_summary.maxEngineRPM = vehicle.maxEngineRPM;
            Drive(0.0f, 1.0f, 0.0f, 0.0f);
            Enter(Phase::Done);
        }
    }
}

// Makes the settings available by name; the m_ state of the script is not registered.
PLATFORM_REGISTER_COMPONENT(DemoDriver, Component) {
    t.field("car", &DemoDriver::car);
    t.field("targetSpeed", &DemoDriver::targetSpeed);
    t.field("holdUntilGear", &DemoDriver::holdUntilGear);
    t.field("circleSpeed", &DemoDriver::circleSpeed);
    t.field("circleSettleTime", &DemoDriver::circleSettleTime);
    t.field("printTelemetry", &DemoDriver::printTelemetry);
    t.field("measureBodyForces", &DemoDriver::measureBodyForces);
}
