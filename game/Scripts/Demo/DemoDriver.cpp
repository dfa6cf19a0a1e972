#include "Demo/DemoDriver.h"

#include "Base/VEKO_Singleton.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "Others/VEKO_TrailerController.h"
#include "Vehicle/VEKO_AeroDynamics.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/physics/Joints.h"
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
// The straight: the ground's diagonal, south-west to north-east, inside its walls.
const Vec3 kStraightStart(-555.0f, 0.0f, -555.0f);
const Vec3 kStraightEnd(555.0f, 0.0f, 555.0f);
constexpr float kTransferSpeed = 70.0f;    // km/h on the way to the straight's start
constexpr float kApproachSpeed = 35.0f;    // km/h close to it and turning onto a line
constexpr float kLineLookAhead = 40.0f;    // m ahead along a line the driver aims at
constexpr float kStraightBraking = 6.0f;   // m/s² planned when braking at the straight's end
constexpr float kStraightMargin = 60.0f;   // m kept to the end of the straight
constexpr float kPowerWindow = 2.0f;       // s of samples averaged for the power balance
constexpr float kHalfSteerSpeed = 100.0f;  // km/h
constexpr float kHalfSteer = 0.5f;         // steering input of the half-steer turn, to the right
constexpr float kHalfSteerRunUp = 3.0f;    // s held at speed before the step
constexpr float kHalfSteerSeconds = 8.0f;  // s of the turn measured
constexpr float kPhaseTimeLimit = 120.0f;  // s before one of these runs is given up

// Heading about the vertical axis, degrees.
float Yaw(const Object& object) {
    const Vec3 f = object.forward();
    return std::atan2(f.x, f.z) * math::RAD2DEG;
}

std::string GearName(const VEKO_CarController& car) {
    if (car.reversingNow) return "R";
    if (car.NGearNow) return "N";
    return std::to_string(car.currentGear + 1);
}

// Mean horizontal distance of the points from their centroid. The points are
// even in time at a steady speed around one full circle, so the centroid is
// the circle's centre.
float CircleRadius(const std::vector<Vec3>& points) {
    if (points.empty()) return -1.0f;
    Vec3 centre;
    for (const Vec3& p : points) centre += p;
    centre = centre / static_cast<float>(points.size());
    float sum = 0.0f;
    for (const Vec3& p : points) sum += Vec3::distance(Vec3(p.x, 0.0f, p.z), Vec3(centre.x, 0.0f, centre.z));
    return sum / static_cast<float>(points.size());
}

std::string Number(float value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

} // namespace

VEKO_CarController* DemoDriver::Car() {
    if (car.missing())
        if (VEKO_SceneManager* manager = VEKO_Singleton<VEKO_SceneManager>::Instance())
            car = manager->activePlayerVehicle.get();
    return car.get();
}

void DemoDriver::Drive(float throttle, float brake, float steer, float handbrake) {
    m_throttle = throttle;
    m_brake = brake;
    m_steer = steer;
    m_handbrake = handbrake;
}

void DemoDriver::onFrame() {
    if (m_phase == Phase::FindCar) return;
    // Bodies are drawn where the frame shows them, between two physics steps.
    if (m_phase == Phase::Tow) m_summary.maxHitchGap = std::max(m_summary.maxHitchGap, DrawnHitchGap());
    VEKO_InputManager* manager = VEKO_Singleton<VEKO_InputManager>::Instance();
    VEKO_Inputs* record = manager ? manager->GetInputs().get() : nullptr;
    if (!record) return;
    record->throttleInput = m_throttle;
    record->brakeInput = m_brake;
    record->steerInput = m_steer;
    record->handbrakeInput = m_handbrake;
    record->clutchInput = 0.0f;
    record->nosInput = 0.0f;
}

void DemoDriver::Enter(Phase phase) {
    m_phase = phase;
    m_phaseStart = m_time;
}

void DemoDriver::Telemetry(const VEKO_CarController& vehicle) {
    if (!printTelemetry || m_time + 1e-4f < m_nextTelemetry) return;
    m_nextTelemetry += 1.0f;
    Log::info("t " + Number(m_time, 1) + " s  speed " + Number(vehicle.speed, 1) + " km/h  rpm " +
              Number(vehicle.engineRPM, 0) + "  gear " + GearName(vehicle));
}

void DemoDriver::onPhysicsStep() {
    if (m_phase == Phase::Done) return;
    VEKO_CarController* vehicle = Car();
    if (!vehicle) return;
    if (m_phase != Phase::FindCar) m_time += Time::deltaTime();

    const float speed = vehicle->speed; // km/h, signed
    m_summary.topSpeed = std::max(m_summary.topSpeed, std::abs(speed));
    if (!vehicle->reversingNow && !vehicle->NGearNow)
        m_summary.maxGear = std::max(m_summary.maxGear, vehicle->currentGear + 1);
    Telemetry(*vehicle);

    switch (m_phase) {
    case Phase::FindCar:
        Enter(Phase::StartEngine);
        [[fallthrough]];

    case Phase::StartEngine:
        Drive(0.0f, 0.0f, 0.0f, 1.0f);
        if (vehicle->engineRunning) {
            m_throttleStart = m_time;
            Enter(Phase::Accelerate);
        } else if (!vehicle->engineStarting && !m_startRequested) {
            // The start button toggles: press it only while the engine is off.
            if (VEKO_InputManager* manager = VEKO_Singleton<VEKO_InputManager>::Instance()) manager->StartEngine();
            m_startRequested = true;
        }
        break;

    case Phase::Accelerate:
    case Phase::HoldGear: {
        Drive(1.0f, 0.0f, 0.0f, 0.0f);
        const int gear = vehicle->currentGear + 1;
        if (!vehicle->reversingNow && !vehicle->NGearNow && (m_summary.gears.empty() || m_summary.gears.back() != gear))
            m_summary.gears.push_back(gear);
        if (m_phase == Phase::Accelerate && speed >= targetSpeed) {
            m_summary.zeroTo100 = m_time - m_throttleStart;
            Enter(Phase::HoldGear);
        }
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
        if (!m_measuringBrake && speed <= targetSpeed) {
            m_measuringBrake = true;
            m_lastPosition = position;
        } else if (m_measuringBrake) {
            m_brakeDistance += Vec3::distance(position, m_lastPosition);
            m_lastPosition = position;
        }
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

    case Phase::ToStraight:
        UpdateToStraight(*vehicle);
        break;

    case Phase::Straight:
        UpdateStraight(*vehicle);
        break;

    case Phase::HalfSteerRunUp:
    case Phase::HalfSteer:
        UpdateHalfSteer(*vehicle);
        break;

    case Phase::Hitch:
    case Phase::Tow:
        UpdateTow(*vehicle);
        break;

    case Phase::Done:
        break;
    }
}

void DemoDriver::UpdateCircle(VEKO_CarController& vehicle) {
    const float speed = vehicle.speed;
    // Hold a slow, steady speed: a little throttle below it, a light brake above.
    const float error = circleSpeed - speed; // km/h
    const float throttle = math::clamp(0.15f + 0.04f * error, 0.0f, 0.6f);
    const float brake = error < -3.0f ? math::clamp(-0.05f * error, 0.0f, kHoldingBrake) : 0.0f;
    Drive(brake > 0.0f ? 0.0f : throttle, brake, 1.0f, 0.0f);

    const Object& body = vehicle.transform();
    if (!m_measuringCircle) {
        const bool steady = std::abs(error) < 0.2f * circleSpeed;
        if (!steady) {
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
        m_yawTravelled += std::abs(math::deltaAngle(m_lastYaw, yaw));
        m_lastYaw = yaw;
        m_circlePoints[0].push_back(body.position());
        if (const VEKO_Axle* front = vehicle.FrontAxle()) {
            if (const VEKO_WheelCollider* left = front->leftWheelCollider.get())
                m_circlePoints[1].push_back(left->transform().position());
            if (const VEKO_WheelCollider* right = front->rightWheelCollider.get())
                m_circlePoints[2].push_back(right->transform().position());
        }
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
    if (m_time - m_phaseStart > kCircleTimeLimit) {
        Log::warning("DemoDriver: the circle did not close within " + Number(kCircleTimeLimit, 0) + " s");
        Drive(0.0f, kHoldingBrake, 0.0f, 1.0f);
        Enter(Phase::Done);
    }
}

void DemoDriver::UpdateCircle60(VEKO_CarController& vehicle) {
    const float error = kCircle60Speed - vehicle.speed; // km/h
    const float throttle = math::clamp(0.3f + 0.15f * error, 0.0f, 1.0f);
    // Up to speed in a straight line first, then into the circle, as a
    // skid-pad test is driven.
    if (!m_circle60Steering && std::abs(error) < 3.0f) {
        m_circle60Steering = true;
        m_phaseStart = m_time;
    }
    Drive(throttle, error < -3.0f ? 0.3f : 0.0f, m_circle60Steering ? kCircle60Steer : 0.0f, 0.0f);
    const float inPhase = m_time - m_phaseStart;
    if (m_circle60Steering && inPhase > kCircle60Settle && std::abs(error) < 3.0f) {
        if (const platform::Rigidbody* body = vehicle.Rigid()) {
            m_lateralSum += body->velocity().magnitude() * std::abs(body->angularVelocity().y);
            ++m_lateralSteps;
        }
    }
    if (m_lateralSteps * Time::fixedDeltaTime() >= kCircle60Measure) {
        m_summary.lateralAcceleration60 = m_lateralSum / static_cast<float>(m_lateralSteps);
        m_checkSpeed = 0.0f;
        m_nextCheck = m_time + kLevelCheck;
        Enter(Phase::TopSpeed);
    } else if (inPhase > kCircleTimeLimit) {
        Log::warning("DemoDriver: the 60 km/h circle never settled");
        Enter(Phase::TopSpeed);
    }
}

void DemoDriver::UpdateTopSpeed(VEKO_CarController& vehicle) {
    // Pure pursuit of a point ahead on a big circle around the origin, anticlockwise seen from above.
    const Object& body = vehicle.transform();
    const Vec3 p = body.position();
    const float angle = std::atan2(p.z, p.x) + kLookAhead / kOvalRadius;
    const Vec3 target(kOvalRadius * std::cos(angle), p.y, kOvalRadius * std::sin(angle));
    const Vec3 forward(body.forward().x, 0.0f, body.forward().z);
    const float headingError = Vec3::signedAngle(forward, target - p, Vec3::up()); // degrees, + to the right
    Drive(1.0f, 0.0f, math::clamp(headingError / kFullSteerError, -1.0f, 1.0f), 0.0f);

    if (m_time >= m_nextCheck) {
        const float inPhase = m_time - m_phaseStart;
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
            StopThen(Phase::ToStraight);
        }
    }
}

void DemoDriver::StopThen(Phase next) {
    m_stopping = true;
    m_stillSteps = 0;
    Enter(next);
}

bool DemoDriver::StillStopping(const VEKO_CarController& vehicle) {
    if (!m_stopping) return false;
    Drive(0.0f, std::abs(vehicle.speed) > kCreepSpeed ? 1.0f : kHoldingBrake, 0.0f, 0.0f);
    m_stillSteps = std::abs(vehicle.speed) < kStopSpeed ? m_stillSteps + 1 : 0;
    if (m_stillSteps < kStillSteps) return true;
    // Stopped: the phase starts now.
    m_stopping = false;
    m_phaseStart = m_time;
    m_settledSince = -1.0f;
    return false;
}

float DemoDriver::FollowLine(const VEKO_CarController& vehicle, const Vec3& from, const Vec3& to) const {
    const Object& body = vehicle.transform();
    const Vec3 p(body.position().x, 0.0f, body.position().z);
    const Vec3 along = (to - from).normalized();
    const float s = Vec3::dot(p - from, along);
    const Vec3 target = from + along * (s + kLineLookAhead);
    const Vec3 forward(body.forward().x, 0.0f, body.forward().z);
    const float headingError = Vec3::signedAngle(forward, target - p, Vec3::up()); // degrees, + to the right
    return math::clamp(headingError / kFullSteerError, -1.0f, 1.0f);
}

void DemoDriver::HoldSpeed(const VEKO_CarController& vehicle, float speed, float steer) {
    const float error = speed - vehicle.speed; // km/h
    const float throttle = math::clamp(0.3f + 0.15f * error, 0.0f, 1.0f);
    Drive(error < -3.0f ? 0.0f : throttle, error < -3.0f ? math::clamp(-0.05f * error, 0.0f, kHoldingBrake) : 0.0f,
          steer, 0.0f);
}

DemoDriver::PowerBalance DemoDriver::MeasurePower(VEKO_CarController& vehicle) {
    PowerBalance p;
    const platform::Rigidbody* body = vehicle.Rigid();
    if (!body) return p;
    const float dt = Time::deltaTime();
    const auto& wheels = vehicle.AllWheelColliders();
    m_lastSpins.resize(wheels.size(), 0.0f);
    for (size_t i = 0; i < wheels.size(); ++i) {
        VEKO_WheelCollider* w = wheels[i].get();
        const platform::WheelCollider* physics = w ? w->WheelCollider() : nullptr;
        if (!physics) continue;
        const float spin = physics->rpm() * 2.0f * math::PI / 60.0f; // rad/s
        p.wheels += physics->motorTorque * spin;
        const float inertia = 0.5f * physics->mass * physics->radius * physics->radius;
        if (dt > 0.0f) p.acceleration += inertia * spin * (spin - m_lastSpins[i]) / dt;
        m_lastSpins[i] = spin;
    }
    const Vec3 v = body->velocity();
    const float speed = v.magnitude(); // m/s
    const float z = std::abs(Vec3::dot(v, vehicle.transform().forward()));
    if (const VEKO_AeroDynamics* aero = vehicle.AeroDynamics()) {
        const float t = std::min(1.0f, z / 80.0f);
        p.drag = (0.5f - 0.465f * t) * z * aero->airResistance * speed;
        if (vehicle.IsGrounded()) p.rolling = aero->wheelResistance * 50.0f * (1.0f - vehicle.throttleInput_V) * z;
    }
    p.bodyDamping = body->drag() * body->mass() * speed * speed;
    if (dt > 0.0f) p.acceleration += body->mass() * speed * (speed - m_lastSpeed) / dt;
    m_lastSpeed = speed;
    return p;
}

void DemoDriver::UpdateToStraight(VEKO_CarController& vehicle) {
    if (StillStopping(vehicle)) return;
    // Round to the start, then onto the line from beside it.
    const Vec3 p(vehicle.transform().position().x, 0.0f, vehicle.transform().position().z);
    const Vec3 along = (kStraightEnd - kStraightStart).normalized();
    const Vec3 approach = kStraightStart + along * 20.0f;
    const float distance = Vec3::distance(p, approach);
    HoldSpeed(vehicle, distance > 100.0f ? kTransferSpeed : kApproachSpeed, FollowLine(vehicle, p, approach));
    if (distance < 15.0f) {
        m_powerSamples.assign(static_cast<size_t>(std::max(1.0f, kPowerWindow / Time::fixedDeltaTime())), PowerBalance{});
        m_powerNext = 0;
        m_summary.straightTopSpeed = 0.0f;
        m_summary.maximumSpeed = vehicle.maximumSpeed;
        m_lastSpeed = vehicle.Rigid() ? vehicle.Rigid()->velocity().magnitude() : 0.0f;
        m_lastSpins.clear();
        MeasurePower(vehicle); // the spins and speed the first sample differs from
        Enter(Phase::Straight);
    } else if (m_time - m_phaseStart > kPhaseTimeLimit) {
        Log::warning("DemoDriver: the straight's start was not reached");
        Enter(Phase::Done);
    }
}

void DemoDriver::UpdateStraight(VEKO_CarController& vehicle) {
    const float steer = FollowLine(vehicle, kStraightStart, kStraightEnd);
    // Flat out once lined up.
    const float heading = std::abs(steer) * kFullSteerError;
    Drive(heading < 30.0f ? 1.0f : 0.3f, 0.0f, steer, 0.0f);
    m_summary.straightTopSpeed = std::max(m_summary.straightTopSpeed, vehicle.speed);
    m_powerSamples[m_powerNext] = MeasurePower(vehicle);
    m_powerNext = (m_powerNext + 1) % m_powerSamples.size();

    const Vec3 p(vehicle.transform().position().x, 0.0f, vehicle.transform().position().z);
    const float left = Vec3::dot(kStraightEnd - p, (kStraightEnd - kStraightStart).normalized());
    const float v = std::abs(vehicle.speed) / 3.6f;
    if (left < v * v / (2.0f * kStraightBraking) + kStraightMargin || m_time - m_phaseStart > kPhaseTimeLimit) {
        PowerBalance mean;
        for (const PowerBalance& sample : m_powerSamples) {
            mean.wheels += sample.wheels;
            mean.drag += sample.drag;
            mean.rolling += sample.rolling;
            mean.bodyDamping += sample.bodyDamping;
            mean.acceleration += sample.acceleration;
        }
        const float n = static_cast<float>(m_powerSamples.size());
        mean.wheels /= n;
        mean.drag /= n;
        mean.rolling /= n;
        mean.bodyDamping /= n;
        mean.acceleration /= n;
        m_summary.straightPower = mean;
        m_slips.clear();
        StopThen(Phase::HalfSteerRunUp);
    }
}

void DemoDriver::UpdateHalfSteer(VEKO_CarController& vehicle) {
    if (StillStopping(vehicle)) return;
    if (m_phase == Phase::HalfSteerRunUp) {
        // Back down the diagonal to speed.
        const float steer = FollowLine(vehicle, kStraightEnd, kStraightStart);
        HoldSpeed(vehicle, std::abs(steer) > 0.9f ? kApproachSpeed : kHalfSteerSpeed, steer);
        const bool atSpeed = std::abs(vehicle.speed - kHalfSteerSpeed) < 2.0f;
        if (!atSpeed)
            m_settledSince = -1.0f;
        else if (m_settledSince < 0.0f)
            m_settledSince = m_time;
        if (m_settledSince >= 0.0f && m_time - m_settledSince >= kHalfSteerRunUp) {
            Enter(Phase::HalfSteer);
        } else if (m_time - m_phaseStart > kPhaseTimeLimit) {
            Log::warning("DemoDriver: the half-steer run never reached its speed");
            Enter(Phase::Done);
        }
        return;
    }
    // A step to half steering; the throttle holds what it can of the speed.
    HoldSpeed(vehicle, kHalfSteerSpeed, kHalfSteer);
    if (const platform::Rigidbody* body = vehicle.Rigid()) {
        const Vec3 v(body->velocity().x, 0.0f, body->velocity().z);
        const Vec3 f(vehicle.transform().forward().x, 0.0f, vehicle.transform().forward().z);
        m_slips.push_back(v.magnitude() > 1.0f ? Vec3::angle(f, v) : 0.0f);
    }
    if (m_time - m_phaseStart >= kHalfSteerSeconds && !m_slips.empty()) {
        m_summary.halfSteerPeakSlip = *std::max_element(m_slips.begin(), m_slips.end());
        const auto late = m_slips.begin() + static_cast<std::ptrdiff_t>(m_slips.size() / 2);
        const auto [low, high] = std::minmax_element(late, m_slips.end());
        m_summary.halfSteerLateSlipSwing = *high - *low;
        StopThen(Phase::Hitch);
    }
}

float DemoDriver::DrawnHitchGap() const {
    VEKO_TrailerController* trailer = m_trailer.get();
    const platform::ConfigurableJoint* joint = trailer ? trailer->Joint() : nullptr;
    const platform::Rigidbody* connected = joint ? joint->connectedBody.get() : nullptr;
    if (!connected || !trailer->attached) return -1.0f;
    return Vec3::distance(connected->object().transformPoint(joint->connectedAnchor),
                          joint->object().transformPoint(joint->anchor));
}

void DemoDriver::UpdateTow(VEKO_CarController& vehicle) {
    if (StillStopping(vehicle)) return;
    if (m_trailer.missing()) {
        // The scene's trailer is put with its tongue on the car's hitch, in line behind it.
        VEKO_OtherAddons* addons = vehicle.OtherAddonsManager();
        const VEKO_TrailerAttacher* hitch = addons ? addons->TrailAttacher() : nullptr;
        VEKO_TrailerController* trailer = platform::Runtime::current().findFirstOfType<VEKO_TrailerController>();
        if (!hitch || !trailer || !trailer->attacher.get() || !trailer->Rigid()) {
            Enter(Phase::Done);
            return;
        }
        m_trailer = trailer;
        Object& t = trailer->object();
        t.setRotation(vehicle.transform().rotation());
        const Vec3 offset = hitch->object().position() - trailer->attacher.get()->object().position();
        t.setPosition(t.position() + Vec3(offset.x, 0.0f, offset.z));
        trailer->Rigid()->setVelocity(Vec3::zero());
        trailer->Rigid()->setAngularVelocity(Vec3::zero());
        return;
    }
    VEKO_TrailerController* trailer = m_trailer.get();
    if (!trailer) {
        Enter(Phase::Done);
        return;
    }
    if (m_phase == Phase::Hitch) {
        Drive(0.0f, kHoldingBrake, 0.0f, 1.0f);
        if (trailer->attached) {
            // Toward the far side of the ground, through its middle.
            const Vec3 p(vehicle.transform().position().x, 0.0f, vehicle.transform().position().z);
            m_towFrom = p;
            m_towTo = p.magnitude() > 1.0f ? p.normalized() * -450.0f : Vec3(0.0f, 0.0f, 450.0f);
            m_summary.maxHitchGap = 0.0f;
            m_atTowSpeedSince = -1.0f;
            Enter(Phase::Tow);
        } else if (m_time - m_phaseStart > 5.0f) {
            Log::warning("DemoDriver: the trailer did not hitch");
            Enter(Phase::Done);
        }
        return;
    }
    const float steer = FollowLine(vehicle, m_towFrom, m_towTo);
    HoldSpeed(vehicle, std::abs(steer) > 0.9f ? kApproachSpeed : towSpeed + 5.0f, steer);
    m_summary.towTopSpeed = std::max(m_summary.towTopSpeed, vehicle.speed);
    if (vehicle.speed >= towSpeed && m_atTowSpeedSince < 0.0f) m_atTowSpeedSince = m_time;
    const Vec3 p(vehicle.transform().position().x, 0.0f, vehicle.transform().position().z);
    const float left = Vec3::dot(m_towTo - p, (m_towTo - m_towFrom).normalized());
    const bool held = m_atTowSpeedSince >= 0.0f && m_time - m_atTowSpeedSince >= 2.0f;
    if (held || left < 150.0f || !trailer->attached || m_time - m_phaseStart > kPhaseTimeLimit) {
        if (!held) Log::warning("DemoDriver: the towed run ended before holding " + Number(towSpeed, 0) + " km/h");
        Drive(0.0f, 1.0f, 0.0f, 0.0f);
        Enter(Phase::Done);
    }
}

PLATFORM_REGISTER_COMPONENT(DemoDriver, Component) {
    t.field("car", &DemoDriver::car);
    t.field("targetSpeed", &DemoDriver::targetSpeed);
    t.field("holdUntilGear", &DemoDriver::holdUntilGear);
    t.field("circleSpeed", &DemoDriver::circleSpeed);
    t.field("circleSettleTime", &DemoDriver::circleSettleTime);
    t.field("printTelemetry", &DemoDriver::printTelemetry);
    t.field("measureBodyForces", &DemoDriver::measureBodyForces);
    t.field("towSpeed", &DemoDriver::towSpeed);
}
