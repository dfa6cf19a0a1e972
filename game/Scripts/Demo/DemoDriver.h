#pragma once
// A scripted driver for the demo scene. It drives the player's car the way
// a player would, through the input manager's record and raisers only:
// start the engine, full throttle from standstill to targetSpeed, hold it
// until the automatic gearbox reaches holdUntilGear, full brake to a stop,
// then a slow circle at full steering lock, a steady circle at 60 km/h and
// flat out around a 480 m circle until the speed levels off. Along the way
// it measures what a road test would: 0-100 time, top speed, gears, the
// braking distance from 100 km/h (and whether ABS acted), the turning
// radius, the lateral acceleration at 60 km/h and the speed where the drive
// meets drag.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <vector>

class VEKO_CarController;

class DemoDriver : public platform::Component {
    PLATFORM_COMPONENT(DemoDriver)
public:
    enum class Phase { FindCar, StartEngine, Accelerate, HoldGear, Brake, Circle, Circle60, TopSpeed, Done };

    struct Summary {
        float zeroTo100 = -1.0f;     // s from full throttle to targetSpeed; -1 when not reached
        float topSpeed = 0.0f;       // km/h
        int maxGear = 0;             // highest forward gear, 1 = first
        float braking100To0 = -1.0f; // m travelled from targetSpeed to a stop; -1 when not measured
        // Full-lock circle: radius of the outer front wheel's path (half the
        // kerb-to-kerb turning circle) and of the car's origin; m, -1 when not measured.
        float turnRadius = -1.0f;
        float centreTurnRadius = -1.0f;
        std::vector<int> gears;      // forward gears in the order engaged while accelerating, 1 = first
        bool brakingWithABS = false; // ABS released a wheel during the stop
        float lateralAcceleration60 = -1.0f; // m/s² on the steady 60 km/h circle; -1 when not measured
        float dragTopSpeed = -1.0f;  // km/h where full throttle stops gaining speed; -1 when not measured
        float dragTopSpeedRPM = 0.0f; // engine RPM there
        float maxEngineRPM = 0.0f;   // the car's rev limit, RPM
    };

    // Frames: after the input manager refreshes its record (-50) and before
    // the cars' input modules read it (0). Physics steps: before the car (-10).
    int executionPriority() const override { return -40; }

    Phase phase() const { return m_phase; }
    bool finished() const { return m_phase == Phase::Done; }
    const Summary& summary() const { return m_summary; }

    platform::Ref<VEKO_CarController> car; // none: the scene manager's player car
    float targetSpeed = 100.0f;            // km/h
    int holdUntilGear = 3;                 // 1 = first gear
    float circleSpeed = 15.0f;             // km/h
    float circleSettleTime = 3.0f;         // s at circle speed before measuring
    bool printTelemetry = false;           // one log line per second of game time
    bool measureBodyForces = true;         // run the 60 km/h circle and the flat-out circle

protected:
    // The script and the measurements, at the physics rate.
    void onPhysicsStep() override;
    // Writes the pedals and steering the script chose into the player's record.
    void onFrame() override;

private:
    VEKO_CarController* Car();
    void Drive(float throttle, float brake, float steer, float handbrake);
    void Enter(Phase phase);
    void Telemetry(const VEKO_CarController& vehicle);
    void UpdateCircle(VEKO_CarController& vehicle);
    void UpdateCircle60(VEKO_CarController& vehicle);
    void UpdateTopSpeed(VEKO_CarController& vehicle);

    Phase m_phase = Phase::FindCar;
    // What the driver's feet and hands do; 0..1, steering -1..1.
    float m_throttle = 0.0f;
    float m_brake = 0.0f;
    float m_steer = 0.0f;
    float m_handbrake = 0.0f;
    Summary m_summary;
    float m_time = 0.0f;          // s of game time since the script started
    float m_phaseStart = 0.0f;    // s
    float m_nextTelemetry = 0.0f; // s of the next telemetry line
    float m_throttleStart = 0.0f; // s
    bool m_startRequested = false;
    // Braking distance.
    bool m_measuringBrake = false;
    float m_brakeDistance = 0.0f; // m
    platform::Vec3 m_lastPosition;
    int m_stillSteps = 0;
    // Circle.
    bool m_measuringCircle = false;
    float m_settledSince = -1.0f; // s
    float m_yawTravelled = 0.0f;  // degrees
    float m_lastYaw = 0.0f;       // degrees
    // Paths over the measured circle: the origin, the left and the right front wheel.
    std::vector<platform::Vec3> m_circlePoints[3];
    // Steady circle and flat-out circle.
    float m_lateralSum = 0.0f;    // m/s² summed over the measured steps
    int m_lateralSteps = 0;
    bool m_circle60Steering = false; // up to speed, now on the circle
    float m_checkSpeed = 0.0f;    // km/h at the last level-off check
    float m_nextCheck = 0.0f;     // s of the next level-off check
};
