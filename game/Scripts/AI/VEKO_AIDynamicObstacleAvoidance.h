#pragma once
// Obstacle avoidance for an AI car. At every refresh (poolUpdateInterval) it
// gathers the colliders ahead of the car, predicts whether the car's swept
// footprint meets each within a few seconds, samples the nearest one's shape
// with rays to pick the side to pass, and outputs a steering correction and
// a brake demand that hold until the next refresh.
//
// Units: metres, seconds; speeds are the magnitude of the car's rigid-body
// velocity in m/s. Steering -1..1 (negative left), brake 0..1. Directions
// are world-space unit vectors; "right" is the car's right axis.
//
// Cost per refresh is bounded whatever the scene holds: at most
// kMaxObstacles obstacles (the nearest), at most kMaxSamplePoints grid points
// per obstacle (coarser spacing on big colliders, only the part within reach
// sampled) and at most kMaxSampleRays sample rays in all.

#include "Base/VEKO_Component.h"

#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace platform {
class Collider;
class NavMeshAgent;
class Rigidbody;
struct RaycastHit;
} // namespace platform

class VEKO_AIDynamicObstacleAvoidance : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_AIDynamicObstacleAvoidance)
public:
    static constexpr int kMaxObstacles = 16;      // assessed per refresh, nearest first
    static constexpr int kMaxSamplePoints = 216;  // shape grid points per obstacle (6 per axis)
    static constexpr int kMaxSampleRays = 384;    // shape rays per refresh, all obstacles together

    struct RiskAssessment {
        float collisionRisk = 0.0f;                                   // 0..1
        float timeToCollision = std::numeric_limits<float>::max();    // s
        platform::Vec3 collisionPoint;                                // world, m
        platform::Vec3 safeAvoidanceDirection;                        // unit
        float avoidanceUrgency = 0.0f;                                // 0..1
        bool canSafelyPass = false;
    };
    struct ObstacleAnalysis {
        bool isValid = false;
        float distance = 0.0f;                 // m to the nearest point of the obstacle's bounds
        platform::Vec3 avoidanceDirection;     // unit, the side to steer to
        float brakeIntensity = 0.0f;           // 0..1
    };
    // Axis-aligned box by its corners, world metres.
    struct Box {
        platform::Vec3 min, max;
        platform::Vec3 size() const { return max - min; }
        platform::Vec3 center() const { return (min + max) * 0.5f; }
        bool Overlaps(const Box& o) const;
    };

    std::vector<platform::Ref<platform::Object>> possibleObstacles; // considered at the next refresh
    bool autoDetectObstacles = true;  // rebuild the pool at every refresh
    uint32_t dynamicObstacleLayers = 0; // layers of the overlap query and every ray
    float detectionRadius = 10.0f;    // m
    float predictionTime = 1.0f;      // s
    float poolUpdateInterval = 0.2f;  // s between refreshes
    float sampleSpacing = 1.0f;       // m between shape samples
    float maxSteerInput = 1.0f;
    float maxBrakeInput = 1.0f;
    float emergencyBrakeDistance = 2.0f; // m
    float steerSensitivity = 2.0f;
    float minSpeedThreshold = 0.5f;   // m/s
    float steerInput = 0.0f;          // output, -maxSteerInput..maxSteerInput
    float brakeInput = 0.0f;          // output, 0..1
    platform::Ref<platform::NavMeshAgent> agent;
    platform::Ref<platform::Rigidbody> rb;
    float updateTimer = 0.0f;         // s since the last refresh
    float riskThreshold = 0.3f;
    float vehicleWidth = 2.0f;        // m
    float vehicleLength = 4.0f;       // m
    float safetyMargin = 0.5f;        // m, added to width and length
    std::vector<RiskAssessment> risks; // last refresh, above riskThreshold
    RiskAssessment highestRisk;

    void AddObstacle(platform::Object* obstacle);
    void RemoveObstacle(platform::Object* obstacle);

    // ---- one refresh, public for tests and tools --------------------------
    void RebuildPool();
    void CalculateAvoidanceInputs();
    RiskAssessment AssessRisk(platform::Object& obstacle, platform::Collider& collider);
    ObstacleAnalysis AnalyzeObstacle(platform::Collider& collider, const platform::Vec3& p, float avoidDistance);
    float SteeringFrom(const ObstacleAnalysis& analysis, float avoidDistance) const;
    platform::Vec3 PredictCarPosition() const;
    float TrajectoryRisk(platform::Object& obstacle, const platform::Collider& collider) const;
    Box Footprint(const platform::Vec3& position, const platform::Quat& rotation) const;
    static float IntersectionRisk(const Box& footprint, const Box& obstacle, float speed);
    static float Urgency(float risk, float timeToCollision, float speed);
    platform::Vec3 SafestSide(const platform::Vec3& p, const platform::Object& obstacle);
    // Shape samples toward p within reach; appended to out.
    void SampleShape(platform::Collider& collider, const platform::Vec3& p, float reach,
                     std::vector<platform::Vec3>& out);
    float Clearance(const platform::Vec3& from, const platform::Vec3& direction, float length);
    int raysLeft() const { return m_raysLeft; }

protected:
    void OnCreate() override;
    void onPhysicsStep() override;

private:
    bool IsOwnPart(const platform::Object& o);
    // First hit on the obstacle layers that is not part of the own car.
    bool FirstHit(const platform::Vec3& from, const platform::Vec3& direction, float length,
                  platform::RaycastHit& hit);
    platform::Vec3 CarPosition();
    platform::Vec3 CarVelocity() const;

    int m_raysLeft = kMaxSampleRays;
};
