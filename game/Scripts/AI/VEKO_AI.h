#pragma once
// The AI driver: a car module that drives its car instead of the player.
// Every physics step it plans with a navigation agent (which never moves
// the car), steers toward a look-ahead point on the waypoint loop or the
// planned path, runs a speed controller against a corner-speed limit,
// recovers when stuck, blends in the obstacle avoidance's steering and
// hands its own input record to the car's input module. Disabling it gives
// the car back to the player with the settings it changed restored.
//
// Units: speeds km/h (the car's signed speed, clamped at 0 from below),
// distances m, times s, angles radians unless named in degrees. Steering
// -1..1 (negative left), throttle and brake 0..1. The corner-speed limit is
// v = sqrt(roadGrip · g · r) for the tightest path radius r within a scan.

#include "Base/VEKO_Component.h"
#include "Inputs/VEKO_Inputs.h"

#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/time/Routine.h"

#include <memory>
#include <vector>

namespace platform {
class NavMeshAgent;
}
class VEKO_AIDynamicObstacleAvoidance;
class VEKO_AIWaypointsContainer;
class VEKO_AIBrakeZone;

class VEKO_AI : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_AI)
public:
    enum class BehaviourType { FollowWaypoints, RaceWaypoints, FollowTarget, ChaseTarget };

    static constexpr float kStraightRadius = 1000.0f;   // m: no corner ahead
    static constexpr float kMinCornerRadius = 5.0f;     // m
    static constexpr float kStuckSeconds = 2.0f;        // s below kStuckSpeed with throttle before recovering
    static constexpr float kReverseSeconds = 1.5f;      // s of reversing in a recovery
    // The integral term alone may ask for at most this share of full
    // throttle or brake, and it empties when the speed passes the target,
    // so a car held back does not floor it afterwards.
    static constexpr float kIntegralShare = 0.3f;

    platform::Ref<VEKO_AIDynamicObstacleAvoidance> obstacleAvoidance; // same object, found on first use
    platform::Ref<platform::NavMeshAgent> _agent;
    BehaviourType behaviour = BehaviourType::RaceWaypoints;
    platform::Ref<VEKO_AIWaypointsContainer> waypointsContainer;
    platform::Ref<platform::Object> target;  // followed or chased object
    float waypointReachThreshold = 25.0f;    // m
    float raceLookAhead = 36.0f;             // m
    float roadGrip = 1.1f;                   // friction coefficient of the corner-speed limit
    float maxThrottle = 1.0f;
    float maxBrake = 1.0f;
    float agressiveness = 2.0f;              // 0..3
    float steerSensitivity = 3.0f;           // per radian
    float minLookAhead = 5.0f;               // m
    float lookAheadPerKph = 0.25f;           // m per km/h
    float kp = 0.2f, ki = 0.01f, kd = 0.02f; // speed controller gains, per km/h
    float followTargetDistance = 5.0f;       // m
    float chasePredictionTime = 1.0f;        // s
    bool stopNow = false;
    bool reverseNow = false;
    bool checkStuck = true;
    int currentWaypointIndex = 0;
    VEKO_InputsPtr inputs = std::make_shared<VEKO_Inputs>(); // the record handed to the input module
    BehaviourType previousBehaviour = BehaviourType::FollowWaypoints;
    float stuckTimer = 0.0f;                 // s
    float pidIntegral = 0.0f;                // km/h·s
    float lastSpeedError = 0.0f;             // km/h
    float brakeFeedForwardFactor = 0.25f;
    std::vector<float> defaultSteerSpeedOfAxle;
    std::vector<bool> defaultInputStates;    // autoReverse, inverseThrottleBrakeOnReverse, counterSteering, steeringLimiter
    platform::Ref<VEKO_AIBrakeZone> currentBrakeZone;

    // The planner: the first agent below this object (switched on), or a
    // new configured child "Agent".
    platform::NavMeshAgent* Agent();
    static void ConfigureAgent(platform::NavMeshAgent* agent);

    void EnteredBrakeZone(VEKO_AIBrakeZone* zone);
    void ExitedBrakeZone();
    void OnBehaviorChanged();
    void Reload();

    // ---- steps and geometry, public for tests and tools -------------------
    int ClosestWaypointIndex();
    void UpdateDestination();
    void ComputeControls();
    void HandleStuck();
    void BlendAvoidance();
    platform::Vec3 WaypointLookAheadPoint(float distance);
    platform::Vec3 PathLookAheadPoint(float distance);
    float TightestRadiusAhead(float scanDistance);
    // Corner-speed limit for a radius, km/h.
    float TargetSpeedForRadius(float radius) const;
    bool RecoveryRunning() const { return m_recovering; }

protected:
    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void onPhysicsStep() override;

private:
    platform::Routine ReverseRecovery();
    void SaveAndApplyDrivingSettings();
    void RestoreDrivingSettings();
    platform::Vec3 CarPosition();
    platform::Vec3 CarForward();

    bool m_recovering = false;
    bool m_avoidanceLooked = false;
};
