/*
 * Turns physics steps into steerInput and brakeInput. onPhysicsStep refills possibleObstacles when
 * detection is automatic, then CalculateAvoidanceInputs judges the entries in two ways: AssessRisk
 * compares predicted motion, AnalyzeObstacle looks at the shape as it stands now. The nearest
 * valid analysis gives the steering, while the highest risk scales it and sets the brake, so the
 * two can come from different obstacles. The shape samples of one refresh share the budget
 * m_raysLeft. Without a car controller or rb both outputs stay zero.
 */
#include "AI/VEKO_AIDynamicObstacleAvoidance.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr float kTinyLength = 1e-5f;          // m; shorter offsets have no direction
constexpr float kSweepStep = 0.04f;           // s between footprint tests of the sweep
constexpr float kMinSweepHorizon = 3.0f;      // s
constexpr float kFootprintHalfHeight = 1.0f;  // m
constexpr float kSampleCone = 30.0f;          // degrees around the car's forward axis
constexpr float kRayOvershoot = 0.5f;         // m past a sample point

// Gives the zero vector for offsets too short to have a direction, so the dot products of the
// forward tests become 0 and reject them.
Vec3 unitOrZero(const Vec3& v, float* length = nullptr) {
    const float m = v.magnitude();
    if (length) *length = m;
    return m > kTinyLength ? v / m : Vec3::zero();
}

Vec3 bodyVelocity(const Object& o) {
    const Rigidbody* body = o.getComponent<Rigidbody>();
    return body ? body->velocity() : Vec3::zero();
}

} // namespace

// Inclusive comparisons: boxes that merely touch already overlap.
bool VEKO_AIDynamicObstacleAvoidance::Box::Overlaps(const Box& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
}

void VEKO_AIDynamicObstacleAvoidance::OnCreate() {
    VEKO_Component::OnCreate();
    agent = getComponentInChildren<NavMeshAgent>(true);
    if (VEKO_CarController* car = CarController()) rb = car->Rigid();
}

Vec3 VEKO_AIDynamicObstacleAvoidance::CarPosition() {
    VEKO_CarController* car = CarController();
    return car ? car->object().position() : object().position();
}

Vec3 VEKO_AIDynamicObstacleAvoidance::CarVelocity() const {
    const Rigidbody* body = rb.get();
    return body ? body->velocity() : Vec3::zero();
}

bool VEKO_AIDynamicObstacleAvoidance::IsOwnPart(const Object& o) {
    VEKO_CarController* car = CarController();
    return car && o.isChildOf(car->object());
}

// The timer restarts from zero without carrying the excess, so the interval is rounded up to whole
// steps: with a 0.03 s step, 0.2 s fires at 0.21 s, on the seventh step.
void VEKO_AIDynamicObstacleAvoidance::onPhysicsStep() {
    updateTimer += Time::fixedDeltaTime();
    if (updateTimer < poolUpdateInterval) return;
    updateTimer = 0.0f;
    if (autoDetectObstacles) RebuildPool();
    CalculateAvoidanceInputs();
}

void VEKO_AIDynamicObstacleAvoidance::AddObstacle(Object* obstacle) {
    if (!obstacle) return;
    const Collider* collider = obstacle->getComponent<Collider>();
    if (collider && collider->isTrigger()) return;
    if (IsOwnPart(*obstacle)) return;
    // An object with several colliders can come up more than once in the overlap query; listing it
    // once keeps it from taking several places under kMaxObstacles.
    for (const Ref<Object>& listed : possibleObstacles)
        if (listed.get() == obstacle) return;
    possibleObstacles.emplace_back(obstacle);
}

// Compares pointers, so passing null drops the entries whose reference resolves to nothing.
void VEKO_AIDynamicObstacleAvoidance::RemoveObstacle(Object* obstacle) {
    possibleObstacles.erase(std::remove_if(possibleObstacles.begin(), possibleObstacles.end(),
                                           [&](const Ref<Object>& o) { return o.get() == obstacle; }),
                            possibleObstacles.end());
}

// Starts from an empty list, so obstacles added by hand last only until the next automatic
// rebuild.
void VEKO_AIDynamicObstacleAvoidance::RebuildPool() {
    possibleObstacles.clear();
    VEKO_CarController* car = CarController();
    if (!car) return;
    const Vec3 p = car->object().position();
    const Vec3 forward = car->object().forward();
    struct Candidate {
        Object* object;
        float distance;
    };
    std::vector<Candidate> ahead;
    for (Collider* c : Physics::overlapSphere(p, detectionRadius, dynamicObstacleLayers)) {
        if (!c || c->isTrigger() || IsOwnPart(c->object())) continue;
        float distance = 0.0f;
        const Vec3 direction = unitOrZero(c->object().position() - p, &distance);
        // Above 0.2 means within about 78 degrees of the forward axis. Direction and distance go
        // to the object's origin, not its surface.
        if (Vec3::dot(forward, direction) > 0.2f) ahead.push_back({&c->object(), distance});
    }
    // Nearest first, so the obstacle cap drops the far ones.
    std::stable_sort(ahead.begin(), ahead.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    for (const Candidate& c : ahead) AddObstacle(c.object);
}

void VEKO_AIDynamicObstacleAvoidance::CalculateAvoidanceInputs() {
    // Cleared before the early returns, so a slow car, a missing body or an empty pool yields no
    // correction instead of the previous one.
    steerInput = brakeInput = 0.0f;
    risks.clear();
    highestRisk = RiskAssessment{};
    // Refilled once here, not per obstacle: samples of earlier obstacles reduce what later ones
    // may use. Rays cast by Clearance are not counted.
    m_raysLeft = kMaxSampleRays;
    VEKO_CarController* car = CarController();
    const Rigidbody* body = rb.get();
    if (!car || !body || possibleObstacles.empty()) return;
    const float v = CarVelocity().magnitude();
    if (v < minSpeedThreshold) return;

    const float deceleration = math::clamp(car->brakeInput_V * 1000.0f / body->mass(), 2.0f, 15.0f);
    // Distance covered during the prediction time plus the braking distance with a 20 percent
    // margin. At 10 m/s, 1 s and 10 m/s^2 this is 10 + 5 * 1.2 = 16 m, which the default detection
    // radius then cuts to 10 m.
    const float stopping = v * predictionTime + v * v / (2.0f * std::max(deceleration, 0.1f)) * 1.2f;
    const float reach = math::clamp(stopping, emergencyBrakeDistance, detectionRadius);
    const Vec3 p = car->object().position();

    ObstacleAnalysis nearest;
    int assessed = 0;
    for (const Ref<Object>& entry : possibleObstacles) {
        Object* obstacle = entry.get();
        if (!obstacle || IsOwnPart(*obstacle)) continue;
        Collider* collider = obstacle->getComponent<Collider>();
        if (!collider) continue;
        // Counted after the skips above, so empty references, own parts and objects without a
        // collider take no place under the cap.
        if (assessed++ >= kMaxObstacles) break;
        const RiskAssessment risk = AssessRisk(*obstacle, *collider);
        if (risk.collisionRisk > riskThreshold) risks.push_back(risk);
        const ObstacleAnalysis analysis = AnalyzeObstacle(*collider, p, reach);
        if (analysis.isValid && (!nearest.isValid || analysis.distance < nearest.distance)) nearest = analysis;
    }
    if (nearest.isValid) steerInput = SteeringFrom(nearest, reach);
    // Being close is not enough to act: the steering just computed is discarded unless at least
    // one risk exceeds the threshold.
    if (risks.empty()) {
        steerInput = brakeInput = 0.0f;
        return;
    }
    highestRisk = risks.front();
    for (const RiskAssessment& r : risks)
        if (r.collisionRisk > highestRisk.collisionRisk) highestRisk = r;
    steerInput = math::clamp(highestRisk.avoidanceUrgency * steerInput, -maxSteerInput, maxSteerInput);
    // The right side is the time needed to cover emergencyBrakeDistance at the present speed: 2 m
    // at 10 m/s is 0.2 s. Below it the risk alone sets the brake; otherwise urgency 0.5 and risk
    // 0.6 give only 0.5 * 0.6 * 0.3 = 0.09 of maxBrakeInput.
    if (highestRisk.timeToCollision < emergencyBrakeDistance / v)
        brakeInput = highestRisk.collisionRisk * maxBrakeInput;
    else
        brakeInput = highestRisk.avoidanceUrgency * highestRisk.collisionRisk * 0.3f * maxBrakeInput;
    brakeInput = math::clamp01(brakeInput);
}

// Takes the larger of two predictions: TrajectoryRisk sweeps both bodies in straight lines, while
// the footprint test places the car where its planned path leads after predictionTime.
VEKO_AIDynamicObstacleAvoidance::RiskAssessment VEKO_AIDynamicObstacleAvoidance::AssessRisk(Object& obstacle,
                                                                                            Collider& collider) {
    RiskAssessment r;
    VEKO_CarController* car = CarController();
    if (!car) return r;
    const Vec3 p = car->object().position();
    const Vec3 u = CarVelocity();
    const Vec3 obstacleVelocity = bodyVelocity(obstacle);
    const Vec3 F = PredictCarPosition();
    const Vec3 G = obstacle.position() + obstacleVelocity * predictionTime;

    const Vec3 w = u - obstacleVelocity;
    const Vec3 d = obstacle.position() - p;
    const float wd = Vec3::dot(w, d);
    // Time of closest approach of the two origins at constant velocities. Closing at 10 m/s on an
    // obstacle 20 m ahead gives 200 / 100 = 2 s. When the gap is not closing, the time stays at
    // the float maximum, which makes Urgency practically zero.
    if (wd > 0.0f) r.timeToCollision = std::max(wd / w.sqrMagnitude(), 0.0f);

    float risk = TrajectoryRisk(obstacle, collider);
    const Box footprint = Footprint(F, car->object().rotation());
    const Bounds b = collider.bounds();
    const Vec3 shift = G - obstacle.position();
    const Box moved{b.min() + shift, b.max() + shift};
    if (footprint.Overlaps(moved)) {
        risk = std::max(risk, IntersectionRisk(footprint, moved, u.magnitude()));
        r.canSafelyPass = false;
    } else {
        r.canSafelyPass = risk < 0.2f;
    }
    r.collisionRisk = risk;
    r.avoidanceUrgency = Urgency(risk, r.timeToCollision, u.magnitude());
    r.safeAvoidanceDirection = SafestSide(p, obstacle);
    r.collisionPoint = (F + G) * 0.5f;
    return r;
}

// Follows the planned corners from the path point nearest the car, since a straight line would
// leave the path in a bend. Without a planner or path it extrapolates the current velocity.
Vec3 VEKO_AIDynamicObstacleAvoidance::PredictCarPosition() const {
    const VEKO_CarController* car = _carController.get();
    if (!car) return Vec3::zero();
    const Vec3 p = car->object().position();
    const Vec3 u = CarVelocity();
    const NavMeshAgent* planner = agent.get();
    if (!planner || !planner->hasPath()) return p + u * predictionTime;
    const std::vector<Vec3>& c = planner->corners();
    if (c.empty()) return p + u * predictionTime;
    if (c.size() == 1) return c.front();
    // The segment whose closest point to p is nearest; a zero-length segment is its start.
    size_t best = 0;
    Vec3 bestPoint = c[0];
    float bestDistance = math::INF;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const Vec3 seg = c[i + 1] - c[i];
        const float len2 = seg.sqrMagnitude();
        const float t = len2 > 1e-12f ? math::clamp01(Vec3::dot(p - c[i], seg) / len2) : 0.0f;
        const Vec3 q = c[i] + seg * t;
        const float dist = Vec3::distance(q, p);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = i;
            bestPoint = q;
        }
    }
    const float travel = u.magnitude() * predictionTime;
    float walked = 0.0f;
    Vec3 from = bestPoint;
    for (size_t i = best + 1; i < c.size(); ++i) {
        const float leg = Vec3::distance(from, c[i]);
        if (walked + leg >= travel) {
            // The share of this leg still to travel. With 10 m to go and legs of 6 m and 8 m, the
            // second leg starts with 6 m walked, so f = 4 / 8, halfway along it. A leg of almost
            // no length takes its end point, which avoids a division by zero.
            const float f = leg > 1e-6f ? math::clamp01((travel - walked) / leg) : 1.0f;
            return Vec3::lerp(from, c[i], f);
        }
        walked += leg;
        from = c[i];
    }
    // The path ends before the travel distance is used up, so the car is taken to wait at its end.
    return c.back();
}

// Steps both boxes forward at constant velocity, with the car's rotation unchanged, and keeps the
// worst step.
float VEKO_AIDynamicObstacleAvoidance::TrajectoryRisk(Object& obstacle, const Collider& collider) const {
    const VEKO_CarController* car = _carController.get();
    if (!car) return 0.0f;
    const Vec3 p = car->object().position();
    const Quat q = car->object().rotation();
    const Vec3 u = CarVelocity();
    const Vec3 obstacleVelocity = bodyVelocity(obstacle);
    const Vec3 extents = collider.bounds().extents;
    const float horizon = std::max(predictionTime, kMinSweepHorizon);
    // The small addend keeps a quotient just under a whole number from losing a step. With the
    // default 1 s prediction the 3 s minimum applies, giving 75 steps.
    const int steps = static_cast<int>(std::floor(horizon / kSweepStep + 1e-4f));
    float result = 0.0f;
    for (int k = 1; k <= steps; ++k) {
        const float t = kSweepStep * k;
        const Vec3 carAt = p + u * t;
        const Box footprint = Footprint(carAt, q);
        const Vec3 obstacleAt = obstacle.position() + obstacleVelocity * t;
        const Box box{obstacleAt - extents, obstacleAt + extents};
        float step = -1.0f;
        if (footprint.Overlaps(box)) {
            // Falls from almost 1 for an immediate contact to 0.1 at the horizon: contact at 1.5 s
            // of 3 s gives 0.5 * 0.9 + 0.1 = 0.55.
            step = (1.0f - t / horizon) * 0.9f + 0.1f;
        } else {
            const float e = Vec3::distance(carAt, obstacleAt);
            // Sum of both half diagonals, the distance below which the enclosing spheres meet. A
            // near miss at half that distance and half the horizon scores 0.5 * 0.5 * 0.7 = 0.175;
            // steps farther apart keep -1 and cannot raise the result.
            const float s = (footprint.size().magnitude() + box.size().magnitude()) * 0.5f;
            if (e < s) step = (1.0f - t / horizon) * (1.0f - e / s) * 0.7f;
        }
        result = std::max(result, step);
    }
    return result;
}

// Encloses the turned rectangle in a world-aligned box, which can be larger than the car: the
// default half sizes are 1.25 m and 2.25 m, but at 45 degrees of yaw both become about 2.47 m.
VEKO_AIDynamicObstacleAvoidance::Box VEKO_AIDynamicObstacleAvoidance::Footprint(const Vec3& position,
                                                                               const Quat& rotation) const {
    const float w = (vehicleWidth + safetyMargin) * 0.5f;
    const float l = (vehicleLength + safetyMargin) * 0.5f;
    const Vec3 corners[4] = {Vec3(-w, 0, -l), Vec3(w, 0, -l), Vec3(w, 0, l), Vec3(-w, 0, l)};
    Vec3 mn(math::INF, math::INF, math::INF), mx = mn * -1.0f;
    float meanHeight = 0.0f;
    for (const Vec3& c : corners) {
        const Vec3 world = rotation * c + position;
        mn = Vec3::min(mn, world);
        mx = Vec3::max(mx, world);
        meanHeight += world.y * 0.25f;
    }
    // A fixed 2 m band around the mean corner height, so pitch or roll does not make the box
    // taller.
    mn.y = meanHeight - kFootprintHalfHeight;
    mx.y = meanHeight + kFootprintHalfHeight;
    return {mn, mx};
}

float VEKO_AIDynamicObstacleAvoidance::IntersectionRisk(const Box& footprint, const Box& obstacle, float speed) {
    const Vec3 overlap(std::max(0.0f, std::min(footprint.max.x, obstacle.max.x) - std::max(footprint.min.x, obstacle.min.x)),
                       std::max(0.0f, std::min(footprint.max.y, obstacle.max.y) - std::max(footprint.min.y, obstacle.min.y)),
                       std::max(0.0f, std::min(footprint.max.z, obstacle.max.z) - std::max(footprint.min.z, obstacle.min.z)));
    const float volume = overlap.x * overlap.y * overlap.z;
    float risk = 0.0f;
    // Boxes that only touch pass Overlaps but share no volume; they are scored by centre distance
    // instead.
    if (volume > 0.0f) {
        const Vec3 size = footprint.size();
        const float ratio = volume / (size.x * size.y * size.z);
        // A real overlap scores at least 0.7. Sharing a quarter of the footprint at 10 m/s gives
        // 0.075 + 0.7 + 0.1 = 0.875; full overlap at 20 m/s would reach 1.2, hence the clamp at
        // the end.
        risk = ratio * 0.3f + 0.7f + math::clamp01(speed / 20.0f) * 0.2f;
    } else {
        const float e = Vec3::distance(footprint.center(), obstacle.center());
        const float s = (footprint.size().magnitude() + obstacle.size().magnitude()) * 0.5f;
        if (e < s) risk = (1.0f - e / s) * 0.8f;
    }
    return math::clamp01(risk);
}

// Under 1 s the risk is scaled up by the missing time: 0.5 s and risk 0.6 give 1.5 * 0.6 = 0.9.
// From 1 s on it grows with speed and fades only beyond 5 s: 10 s, risk 0.6 and 20 m/s give 0.5 *
// 0.6 * 2 = 0.6.
float VEKO_AIDynamicObstacleAvoidance::Urgency(float risk, float timeToCollision, float speed) {
    if (risk <= 0.01f) return 0.0f;
    float urgency;
    if (timeToCollision < 1.0f)
        urgency = (2.0f - timeToCollision) * risk;
    else
        urgency = math::clamp01(5.0f / std::max(timeToCollision, 0.1f)) * risk * (1.0f + math::clamp01(speed / 20.0f));
    return math::clamp01(urgency);
}

Vec3 VEKO_AIDynamicObstacleAvoidance::SafestSide(const Vec3& p, const Object& obstacle) {
    VEKO_CarController* car = CarController();
    const Vec3 right = car ? car->object().right() : object().right();
    const float clearRight = Clearance(p, right, detectionRadius);
    const float clearLeft = Clearance(p, right * -1.0f, detectionRadius);
    const Vec3 n = unitOrZero(obstacle.position() - p);
    // Free distance counts less on the side where the obstacle lies. With 10 m free right, 8 m
    // free left and a dot product of 0.5, right scores 5 and left 8, so left wins; equal scores
    // also go left.
    const float scoreRight = clearRight * (1.0f - std::max(Vec3::dot(right, n), 0.0f));
    const float scoreLeft = clearLeft * (1.0f - std::max(-Vec3::dot(right, n), 0.0f));
    return scoreRight > scoreLeft ? right : right * -1.0f;
}

// The result stays invalid when the nearest point is out of reach or not ahead, or when no sample
// ray gives a usable hit.
VEKO_AIDynamicObstacleAvoidance::ObstacleAnalysis VEKO_AIDynamicObstacleAvoidance::AnalyzeObstacle(
    Collider& collider, const Vec3& p, float reach) {
    ObstacleAnalysis result;
    VEKO_CarController* car = CarController();
    if (!car) return result;
    const Vec3 forward = car->object().forward();
    const Vec3 right = car->object().right();
    const Vec3 q = collider.closestPointOnBounds(p);
    float delta = 0.0f;
    const Vec3 n = unitOrZero(q - p, &delta);
    if (Vec3::dot(forward, n) <= 0.1f || delta > reach) return result;

    std::vector<Vec3> samples;
    SampleShape(collider, p, reach, samples);
    if (samples.empty()) return result;

    Vec3 sum;
    float weights = 0.0f;
    for (const Vec3& s : samples) {
        float r = 0.0f;
        const Vec3 direction = unitOrZero(s - p, &r);
        // Near samples dominate: a hit at 0.9 m weighs 1, one at 9.9 m weighs 0.1. The addend
        // keeps the weight finite at zero distance.
        const float weight = 1.0f / (r + 0.1f);
        sum += direction * weight;
        weights += weight;
    }
    const Vec3 mean = weights > 0.0f ? sum / weights : sum;
    Vec3 side = Vec3::dot(mean, right) > 0.0f ? right * -1.0f : right;
    const float clearance = Clearance(p, side, reach);
    const float opposite = Clearance(p, side * -1.0f, reach);
    // The side away from the shape is given up only if the other is more than twice as open: 3 m
    // against 8 m switches, 5 m against 8 m does not.
    if (clearance < 0.5f * opposite) side = side * -1.0f;

    float brake = math::clamp01((reach - delta) / reach) * math::clamp01(1.0f - Vec3::angle(forward, n) / 90.0f);
    if (delta < emergencyBrakeDistance) brake = std::max(brake, 0.8f);
    result.isValid = true;
    result.distance = delta;
    result.avoidanceDirection = side;
    result.brakeIntensity = brake;
    return result;
}

float VEKO_AIDynamicObstacleAvoidance::SteeringFrom(const ObstacleAnalysis& analysis, float reach) const {
    const VEKO_CarController* car = _carController.get();
    const Vec3 right = car ? car->object().right() : object().right();
    const float lateral = Vec3::dot(analysis.avoidanceDirection, right);
    const float magnitude = math::clamp01(steerSensitivity * std::fabs(lateral));
    const float proximity = math::clamp01((reach - analysis.distance) / reach);
    // The exponent below 1 makes the correction rise early: halfway through the reach it is
    // already 0.5^0.7, about 0.62, of the full magnitude.
    float steer = magnitude * std::pow(proximity, 0.7f);
    if (lateral < 0.0f) steer = -steer;
    return math::clamp(steer, -maxSteerInput, maxSteerInput);
}

void VEKO_AIDynamicObstacleAvoidance::SampleShape(Collider& collider, const Vec3& p, float reach,
                                                   std::vector<Vec3>& out) {
    VEKO_CarController* car = CarController();
    // The negated comparison refuses NaN along with zero and negative spacing, which would break
    // the division and the coarsening loop below.
    if (!car || !(sampleSpacing > 0.0f)) return;
    const Vec3 forward = car->object().forward();
    // Points farther than the reach are skipped anyway: sample only the part in range.
    const Bounds b = collider.bounds();
    const Vec3 mn = Vec3::max(b.min(), p - Vec3(reach, reach, reach));
    const Vec3 mx = Vec3::min(b.max(), p + Vec3(reach, reach, reach));
    if (mn.x > mx.x || mn.y > mx.y || mn.z > mx.z) return;
    const Vec3 size = mx - mn;
    float spacing = sampleSpacing;
    int nx, ny, nz;
    // A 10 m cube at 1 m spacing starts with 11 points per axis, 1331 in all; four coarsening
    // steps bring the spacing to about 2.44 m and 6 points per axis, exactly 216. The loop can end
    // because the smallest grid has 8 points.
    for (;;) {
        nx = std::max(1, static_cast<int>(std::ceil(size.x / spacing)));
        ny = std::max(1, static_cast<int>(std::ceil(size.y / spacing)));
        nz = std::max(1, static_cast<int>(std::ceil(size.z / spacing)));
        if ((nx + 1) * (ny + 1) * (nz + 1) <= kMaxSamplePoints) break;
        spacing *= 1.25f; // big colliders get a coarser grid, not more rays
    }
    const Object& own = collider.object();
    for (int i = 0; i <= nx; ++i)
        for (int k = 0; k <= nz; ++k)
            for (int j = 0; j <= ny; ++j) {
                const Vec3 point(mn.x + size.x * i / nx, mn.y + size.y * j / ny, mn.z + size.z * k / nz);
                float r = 0.0f;
                const Vec3 direction = unitOrZero(point - p, &r);
                if (r > reach || Vec3::dot(direction, forward) <= 0.1f) continue;
                if (Vec3::angle(direction, forward) > kSampleCone) continue;
                // With the budget spent, the samples already gathered are still used.
                if (m_raysLeft <= 0) return;
                --m_raysLeft;
                RaycastHit hit;
                // The ray runs a little past the grid point so that a surface just behind it is
                // still found.
                if (!FirstHit(p, direction, r + kRayOvershoot, hit)) continue;
                // Another object in front of the grid point counts too, since it blocks the same
                // direction.
                if (hit.object() == &own || hit.distance < r) out.push_back(hit.point);
            }
}

float VEKO_AIDynamicObstacleAvoidance::Clearance(const Vec3& from, const Vec3& direction, float length) {
    RaycastHit hit;
    return FirstHit(from, direction, length, hit) ? hit.distance : length;
}

// Leaves hit untouched when it returns false. Callers use the distance as the nearest one, so this
// relies on raycastAll listing hits nearest first.
bool VEKO_AIDynamicObstacleAvoidance::FirstHit(const Vec3& from, const Vec3& direction, float length,
                                               RaycastHit& hit) {
    if (dynamicObstacleLayers == 0) return false;
    // The rays start at the car's own origin: its own colliders are not obstacles.
    for (const RaycastHit& h : Physics::raycastAll(from, direction, length, dynamicObstacleLayers)) {
        if (h.collider && IsOwnPart(h.collider->object())) continue;
        hit = h;
        return true;
    }
    return false;
}

PLATFORM_REGISTER_COMPONENT(VEKO_AIDynamicObstacleAvoidance, VEKO_Component) {
    t.field("autoDetectObstacles", &VEKO_AIDynamicObstacleAvoidance::autoDetectObstacles);
    t.field("dynamicObstacleLayers", &VEKO_AIDynamicObstacleAvoidance::dynamicObstacleLayers);
    t.field("detectionRadius", &VEKO_AIDynamicObstacleAvoidance::detectionRadius);
    t.field("predictionTime", &VEKO_AIDynamicObstacleAvoidance::predictionTime);
    t.field("poolUpdateInterval", &VEKO_AIDynamicObstacleAvoidance::poolUpdateInterval);
    t.field("sampleSpacing", &VEKO_AIDynamicObstacleAvoidance::sampleSpacing);
    t.field("maxSteerInput", &VEKO_AIDynamicObstacleAvoidance::maxSteerInput);
    t.field("maxBrakeInput", &VEKO_AIDynamicObstacleAvoidance::maxBrakeInput);
    t.field("emergencyBrakeDistance", &VEKO_AIDynamicObstacleAvoidance::emergencyBrakeDistance);
    t.field("steerSensitivity", &VEKO_AIDynamicObstacleAvoidance::steerSensitivity);
    t.field("minSpeedThreshold", &VEKO_AIDynamicObstacleAvoidance::minSpeedThreshold);
    t.field("riskThreshold", &VEKO_AIDynamicObstacleAvoidance::riskThreshold);
    t.field("vehicleWidth", &VEKO_AIDynamicObstacleAvoidance::vehicleWidth);
    t.field("vehicleLength", &VEKO_AIDynamicObstacleAvoidance::vehicleLength);
    t.field("safetyMargin", &VEKO_AIDynamicObstacleAvoidance::safetyMargin);
}
