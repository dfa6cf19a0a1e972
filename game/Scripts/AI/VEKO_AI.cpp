/*
 * Turns a behaviour into control inputs for the car, once per physics step. The step picks a
 * destination for the navigation agent, pins the agent to this object's position, computes
 * steering, throttle and brake into one shared input record, then lets stuck handling and obstacle
 * avoidance act on that record before the car's input module receives it. The order matters,
 * because both later stages use the values just computed. Enabling saves and replaces some of the
 * car's settings, and disabling stops running routines and puts those settings back.
 */
#include "AI/VEKO_AI.h"

#include "AI/VEKO_AIBrakeZone.h"
#include "AI/VEKO_AIDynamicObstacleAvoidance.h"
#include "AI/VEKO_AIWaypointsContainer.h"
#include "AI/VEKO_Waypoint.h"
#include "Data Assets/VEKO_GroundMaterials.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr float kGravity = 9.81f;            // m/s²
constexpr float kMsToKph = 3.6f;
constexpr float kPredictSeconds = 0.5f;      // s the car is predicted ahead for steering
constexpr float kMinBrake = 0.3f;            // weaker brake demands are dropped
constexpr float kNoBrakeBelowSpeed = 25.0f;  // km/h
constexpr float kStuckSpeed = 2.0f;          // km/h
constexpr float kStuckThrottle = 0.3f;
constexpr float kAvoidanceDeadband = 0.1f;
constexpr float kAvoidanceGain = 2.0f;
constexpr float kAiSteerSpeed = 10.0f;       // axle steering rate while the AI drives
// Agent settings of ConfigureAgent.
constexpr float kAgentRadius = 1.2f;         // m
constexpr float kAgentHeight = 3.0f;         // m
constexpr float kAgentSpeed = 60.0f;         // m/s
constexpr float kAgentAcceleration = 40.0f;  // m/s²
constexpr float kAgentAngularSpeed = 720.0f; // degrees/s

bool isWaypointBehaviour(VEKO_AI::BehaviourType b) {
    return b == VEKO_AI::BehaviourType::FollowWaypoints || b == VEKO_AI::BehaviourType::RaceWaypoints;
}

} // namespace

// ---- agent -------------------------------------------------------------------

NavMeshAgent* VEKO_AI::Agent() {
    if (_agent.missing()) _agent = getComponentInChildren<NavMeshAgent>(true);
    if (NavMeshAgent* agent = _agent.get()) {
        // Runs on each call, so an agent found on a switched-off object is made active before use.
        agent->object().setActive(true);
        return agent;
    }
    Object* child = object().scene()->createObject("Agent", &object());
    child->setLocalPosition(Vec3::zero());
    child->setLocalRotation(Quat::identity());
    NavMeshAgent* agent = child->addComponent<NavMeshAgent>();
    ConfigureAgent(agent);
    _agent = agent;
    return agent;
}

// With position and rotation updates off the agent only plans: the physics step feeds it the real
// position, and the controls alone move the car.
void VEKO_AI::ConfigureAgent(NavMeshAgent* agent) {
    if (!agent) return;
    agent->updatePosition = false;
    agent->updateRotation = false;
    agent->radius = kAgentRadius;
    agent->height = kAgentHeight;
    agent->obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;
    agent->speed = kAgentSpeed;
    agent->acceleration = kAgentAcceleration;
    agent->angularSpeed = kAgentAngularSpeed;
}

// ---- simple operations -------------------------------------------------------

void VEKO_AI::EnteredBrakeZone(VEKO_AIBrakeZone* zone) { currentBrakeZone = zone; }
void VEKO_AI::ExitedBrakeZone() { currentBrakeZone = nullptr; }

// The physics step makes the same reset when behaviour differs from previousBehaviour, so calling
// this merely brings it forward.
void VEKO_AI::OnBehaviorChanged() {
    stopNow = reverseNow = false;
    if (isWaypointBehaviour(behaviour)) currentWaypointIndex = ClosestWaypointIndex();
}

// Empties the speed controller's memory and the held flags; the behaviour and the waypoint index
// stay as they are.
void VEKO_AI::Reload() {
    currentBrakeZone = nullptr;
    stuckTimer = pidIntegral = lastSpeedError = 0.0f;
    stopNow = reverseNow = false;
}

// Falls back to this object when there is no car, so the waypoint and path geometry still has a
// point to measure from.
Vec3 VEKO_AI::CarPosition() {
    VEKO_CarController* car = CarController();
    return car ? car->object().position() : object().position();
}

Vec3 VEKO_AI::CarForward() {
    VEKO_CarController* car = CarController();
    return car ? car->object().forward() : object().forward();
}

// ---- life cycle --------------------------------------------------------------

void VEKO_AI::OnStart() {
    VEKO_Component::OnStart();
    ConfigureAgent(Agent());
}

void VEKO_AI::OnEnabled() {
    VEKO_Component::OnEnabled();
    stopNow = reverseNow = false;
    // Keeps the first physics step from taking the initial behaviour for a change and repeating
    // the reset.
    previousBehaviour = behaviour;
    if (isWaypointBehaviour(behaviour)) currentWaypointIndex = ClosestWaypointIndex();
    VEKO_CarController* car = CarController();
    if (car) car->externalControl = true;
    // A container that is already assigned is kept; the scene is searched only when the reference
    // is empty.
    if (waypointsContainer.missing())
        waypointsContainer = Runtime::current().findFirstOfType<VEKO_AIWaypointsContainer>(true);
    SaveAndApplyDrivingSettings();
}

void VEKO_AI::OnDisabled() {
    VEKO_Component::OnDisabled();
    // A recovery left running would change the gear and the input flags of
    // a car that is no longer ours.
    stopAllRoutines();
    // The stopped routine can't reach its own reset of this flag. The autoReverse it may have
    // switched on is put back by RestoreDrivingSettings below, and reverseNow is cleared on the
    // next enable.
    m_recovering = false;
    VEKO_CarController* car = _carController.get();
    if (!car) return;
    car->externalControl = false;
    RestoreDrivingSettings();
    if (VEKO_Input* input = car->Inputs()) input->DisableOverrideInputs();
}

void VEKO_AI::SaveAndApplyDrivingSettings() {
    VEKO_CarController* car = CarController();
    VEKO_Axles* axles = car ? car->AxleManager() : nullptr;
    if (!axles) return;
    defaultSteerSpeedOfAxle.clear();
    for (const Ref<VEKO_Axle>& a : axles->Axles()) {
        VEKO_Axle* axle = a.get();
        // A missing axle still gets an entry, so that index i here stays index i in the axle list
        // when the speeds are restored.
        defaultSteerSpeedOfAxle.push_back(axle ? axle->steerSpeed : 0.0f);
        if (axle) axle->steerSpeed = kAiSteerSpeed;
    }
    if (VEKO_Input* input = car->Inputs()) {
        // RestoreDrivingSettings reads these four flags back by position, so both places must keep
        // the same order.
        defaultInputStates = {input->autoReverse, input->inverseThrottleBrakeOnReverse, input->counterSteering,
                              input->steeringLimiter};
        // Off during normal driving; ReverseRecovery switches it on for the time it backs the car
        // up.
        input->autoReverse = false;
        input->inverseThrottleBrakeOnReverse = true;
        input->counterSteering = false;
        input->steeringLimiter = false;
    }
}

void VEKO_AI::RestoreDrivingSettings() {
    VEKO_CarController* car = _carController.get();
    if (!car) return;
    if (VEKO_Axles* axles = car->AxleManager()) {
        auto& list = axles->Axles();
        // Bounded by both lists, so a car whose axle count changed since the save is not indexed
        // past its end.
        for (size_t i = 0; i < defaultSteerSpeedOfAxle.size() && i < list.size(); ++i)
            if (VEKO_Axle* axle = list[i].get()) axle->steerSpeed = defaultSteerSpeedOfAxle[i];
    }
    VEKO_Input* input = car->Inputs();
    // The list is empty until flags have been saved, and then nothing is written to the input
    // module.
    if (input && defaultInputStates.size() == 4) {
        input->autoReverse = defaultInputStates[0];
        input->inverseThrottleBrakeOnReverse = defaultInputStates[1];
        input->counterSteering = defaultInputStates[2];
        input->steeringLimiter = defaultInputStates[3];
    }
}

// ---- physics step ------------------------------------------------------------

void VEKO_AI::onPhysicsStep() {
    // Uses the stored agent and does not create one, so the step does nothing until Agent() has
    // run, as it does in OnStart.
    NavMeshAgent* agent = _agent.get();
    VEKO_CarController* car = CarController();
    if (!agent || !car) return;
    // Comparing with the last step catches a behaviour written straight to the public field,
    // without a call to OnBehaviorChanged.
    if (behaviour != previousBehaviour) {
        stopNow = reverseNow = false;
        if (isWaypointBehaviour(behaviour)) currentWaypointIndex = ClosestWaypointIndex();
    }
    previousBehaviour = behaviour;
    UpdateDestination();
    // The agent does not move the car, so it has to be told each step where the planning starts;
    // otherwise its position would drift from the real one.
    agent->setNextPosition(object().position());
    ComputeControls();
    // Needs the throttle ComputeControls has just written. The avoidance comes after both, because
    // ComputeControls overwrites the steering it adds to.
    if (checkStuck) HandleStuck();
    BlendAvoidance();
    if (VEKO_Input* input = car->Inputs()) input->OverrideInputs(inputs);
}

// Prefers the nearest waypoint in the half-space in front of the car, so that it need not turn
// round: with one 4 m behind and one 12 m ahead, the one ahead wins. The nearest overall is used
// only if none lies ahead, and index 0 if there is no usable waypoint. Ties keep the lower index.
int VEKO_AI::ClosestWaypointIndex() {
    const VEKO_AIWaypointsContainer* container = waypointsContainer.get();
    if (!container || container->waypoints.empty()) return 0;
    const Vec3 p = CarPosition();
    const Vec3 forward = CarForward();
    int bestAhead = -1, bestAny = -1;
    float distanceAhead = math::INF, distanceAny = math::INF;
    for (size_t i = 0; i < container->waypoints.size(); ++i) {
        const VEKO_Waypoint* w = container->waypoints[i].get();
        if (!w) continue;
        const Vec3 offset = w->object().position() - p;
        const float d = offset.magnitude();
        if (d < distanceAny) distanceAny = d, bestAny = static_cast<int>(i);
        if (Vec3::dot(forward, offset) > 0.0f && d < distanceAhead) distanceAhead = d, bestAhead = static_cast<int>(i);
    }
    if (bestAhead >= 0) return bestAhead;
    return bestAny >= 0 ? bestAny : 0;
}

void VEKO_AI::UpdateDestination() {
    NavMeshAgent* agent = _agent.get();
    if (!agent) return;
    switch (behaviour) {
    case BehaviourType::FollowWaypoints:
    case BehaviourType::RaceWaypoints: {
        const VEKO_AIWaypointsContainer* container = waypointsContainer.get();
        if (!container || container->waypoints.empty()) return;
        const int count = static_cast<int>(container->waypoints.size());
        // The second modulo handles negative indexes: with 5 waypoints, -1 gives -1, then 4, then
        // 4. It also brings an index left from a longer list back into range.
        currentWaypointIndex = ((currentWaypointIndex % count) + count) % count;
        const Vec3 p = CarPosition();
        // At most one pass: with every waypoint in reach the walk stops where it began.
        for (int step = 0; step < count; ++step) {
            const VEKO_Waypoint* w = container->waypoints[currentWaypointIndex].get();
            // An empty slot counts as reached and is stepped over, like a waypoint closer than the
            // threshold.
            if (w && Vec3::distance(p, w->object().position()) >= waypointReachThreshold) break;
            currentWaypointIndex = (currentWaypointIndex + 1) % count;
        }
        if (behaviour == BehaviourType::FollowWaypoints) {
            if (const VEKO_Waypoint* w = container->waypoints[currentWaypointIndex].get())
                agent->setDestination(w->object().position());
        } else {
            // Racing sends the agent to a point farther along the loop rather than to the waypoint
            // itself, so the destination slides on smoothly.
            agent->setDestination(WaypointLookAheadPoint(raceLookAhead));
        }
        return;
    }
    case BehaviourType::FollowTarget: {
        const Object* t = target.get();
        if (!t) return;
        const Vec3 behind = t->position() - t->forward() * followTargetDistance;
        agent->setDestination(behind);
        // Worked out anew each step, so the car sets off again when the target pulls away. With
        // the default 5 m the aim lies 5 m behind the target and the car halts within 5 m of that
        // point, which is up to 10 m behind the target on a straight line.
        stopNow = Vec3::distance(CarPosition(), behind) < followTargetDistance;
        return;
    }
    case BehaviourType::ChaseTarget: {
        const Object* t = target.get();
        if (!t) return;
        const Rigidbody* body = t->getComponent<Rigidbody>();
        const Vec3 v = body ? body->velocity() : Vec3::zero();
        // Lead time is the straight distance over the agent's speed, capped by
        // chasePredictionTime. At 60 m/s a target 30 m away gets 0.5 s, so one moving at 20 m/s is
        // aimed at 10 m ahead of itself; beyond 60 m the default cap of 1 s holds.
        float lead = agent->speed > 0.0f ? Vec3::distance(object().position(), t->position()) / agent->speed : 0.0f;
        lead = math::clamp(lead, 0.0f, chasePredictionTime);
        agent->setDestination(t->position() + v * lead);
        return;
    }
    }
}

// Walks from the car to the current waypoint and on along the loop until the distance is used up,
// then interpolates within that leg. With the waypoint 10 m away, a next leg of 30 m and a
// distance of 25 m, the first leg uses 10 m and the result lies (25 - 10) / 30 = 0.5 along the
// second.
Vec3 VEKO_AI::WaypointLookAheadPoint(float distance) {
    const Vec3 p = CarPosition();
    const VEKO_AIWaypointsContainer* container = waypointsContainer.get();
    if (!container || container->waypoints.empty()) return p + CarForward() * distance;
    if (distance <= 0.0f) return p;
    const int count = static_cast<int>(container->waypoints.size());
    int index = ((currentWaypointIndex % count) + count) % count;
    float walked = 0.0f, walkedAtPassStart = 0.0f;
    Vec3 last = p;
    // Wraps round the loop as often as the distance needs, but a pass that
    // gains no length (coinciding waypoints) ends the walk at the last point.
    for (int step = 0;; ++step) {
        if (step > 0 && step % count == 0) {
            if (walked - walkedAtPassStart <= 1e-4f) return last;
            walkedAtPassStart = walked;
        }
        const VEKO_Waypoint* w = container->waypoints[index].get();
        // Advanced before the empty-slot check, so that a missing waypoint can't hold the walk in
        // place.
        index = (index + 1) % count;
        if (!w) continue;
        const Vec3 next = w->object().position();
        const float leg = Vec3::distance(last, next);
        if (walked + leg >= distance) {
            const float f = leg > 1e-6f ? math::clamp01((distance - walked) / leg) : 1.0f;
            return Vec3::lerp(last, next, f);
        }
        walked += leg;
        last = next;
    }
}

// Measures along the agent's planned corners, starting at the first one. Without a usable path it
// gives a point straight ahead of the car, and a path shorter than the distance gives its last
// corner.
Vec3 VEKO_AI::PathLookAheadPoint(float distance) {
    const NavMeshAgent* agent = _agent.get();
    const Vec3 p = CarPosition();
    if (!agent || !agent->hasPath() || agent->corners().size() < 2) return p + CarForward() * distance;
    const std::vector<Vec3>& c = agent->corners();
    float walked = 0.0f;
    for (size_t i = 1; i < c.size(); ++i) {
        const float segment = Vec3::distance(c[i - 1], c[i]);
        if (walked + segment > distance) {
            const float f = segment > 1e-6f ? math::clamp01((distance - walked) / segment) : 1.0f;
            return Vec3::lerp(c[i - 1], c[i], f);
        }
        walked += segment;
    }
    return c.back();
}

namespace {
// Radius of the corner at b between legs a-b and b-c (from the leg into it
// and its turn angle); infinite for a straight or a leg under 0.1 m.
float CornerRadius(const Vec3& a, const Vec3& b, const Vec3& c) {
    const float in = Vec3::distance(a, b);
    const float out = Vec3::distance(b, c);
    const float across = Vec3::distance(a, c);
    if (in <= 0.1f || out <= 0.1f || across <= 0.1f) return math::INF;
    // Law of cosines for the angle at b; the clamp keeps rounding on nearly straight legs from
    // pushing acos out of its domain.
    const float interior = std::acos(math::clamp((in * in + out * out - across * across) / (2.0f * in * out), -1.0f, 1.0f));
    const float turn = math::PI - interior;
    // Two 10 m legs at a right angle turn by 90 degrees, which gives 10 / (2 * 0.707), about 7.1
    // m. Turns of 0.01 rad or less count as straight.
    return turn > 0.01f ? in / (2.0f * std::sin(turn * 0.5f)) : math::INF;
}
} // namespace

// Looks at the inner corners of the planned path, since a bend needs a point on either side, and
// stops at the first one beyond the scan distance. The lower bound keeps a kink in the path from
// demanding a crawl.
float VEKO_AI::TightestRadiusAhead(float scanDistance) {
    const NavMeshAgent* agent = _agent.get();
    if (!agent || !agent->hasPath() || agent->corners().size() < 3) return kStraightRadius;
    const std::vector<Vec3>& c = agent->corners();
    float walked = 0.0f;
    float smallest = math::INF;
    for (size_t i = 1; i + 1 < c.size(); ++i) {
        walked += Vec3::distance(c[i - 1], c[i]);
        if (walked > scanDistance) break;
        smallest = std::min(smallest, CornerRadius(c[i - 1], c[i], c[i + 1]));
    }
    if (smallest == math::INF) return kStraightRadius;
    return std::max(smallest, kMinCornerRadius);
}

float VEKO_AI::WaypointCornerSpeedAhead() {
    const VEKO_AIWaypointsContainer* container = waypointsContainer.get();
    if (!container || container->waypoints.size() < 3) return kNoCornerSpeed;
    const int count = static_cast<int>(container->waypoints.size());
    // Wraps in both directions, because the searches below go to indexes before 0 and past the
    // end; the result may still be null for an empty slot.
    auto waypoint = [&](int i) -> const VEKO_Waypoint* {
        return container->waypoints[static_cast<size_t>(((i % count) + count) % count)].get();
    };
    // The waypoint nearest the car: the current one lies up to the reach
    // threshold ahead, so step back from it while that comes closer.
    const Vec3 car = CarPosition();
    int nearest = currentWaypointIndex;
    float best = math::INF;
    for (int k = 0; k < count; ++k) {
        const VEKO_Waypoint* w = waypoint(currentWaypointIndex - k);
        if (!w) continue;
        const float d = (w->object().position() - car).sqrMagnitude();
        if (d > best) break;
        best = d;
        nearest = currentWaypointIndex - k;
    }
    // Every bend from two waypoints before the nearest on (the bend being
    // left holds its speed until the car has turned out of it); the bends up
    // to the nearest count as here, later ones at their distance along the loop.
    const float grip = CorneringGrip();
    const float speed = std::max(CarController() ? CarController()->speed : 0.0f, 0.0f) / kMsToKph; // m/s
    // Braking distance from the present speed, v² / 2a, plus a margin, so a standing car still
    // looks raceLookAhead metres ahead.
    const float reach = speed * speed / (2.0f * kCornerBrakeDeceleration) + raceLookAhead;              // m
    float limit = math::INF;   // m/s
    float distance = 0.0f;     // m along the loop from the nearest waypoint
    Vec3 points[3];
    int have = 0;
    // The first two points only fill the window, so count + 2 steps examine each bend of a full
    // loop once.
    for (int i = nearest - 2, walked = 0; walked < count + 2 && distance <= reach; ++i, ++walked) {
        const VEKO_Waypoint* w = waypoint(i);
        if (!w) continue;
        const Vec3 p = w->object().position();
        if (have == 3) {
            points[0] = points[1];
            points[1] = points[2];
        }
        points[std::min(have, 2)] = p;
        have = std::min(have + 1, 3);
        if (have < 3) continue;
        // The bend sits at points[1], index i - 1. Up to the nearest waypoint the distance stays
        // 0, so those bends apply their full limit at once.
        if (i - 1 > nearest) distance += Vec3::distance(points[0], points[1]);
        // Past the distance where even a hairpin could be braked for in time, nothing lowers the limit.
        const float reachable = std::sqrt(2.0f * kCornerBrakeDeceleration * distance);
        if (reachable >= limit) break;
        const float radius = CornerRadius(points[0], points[1], points[2]);
        if (radius == math::INF) continue;
        const float corner = CornerSpeed(std::max(radius, kMinCornerRadius), grip) / kMsToKph;
        // Speed allowed here so that braking over the distance still meets the corner speed: v² =
        // corner² + 2ad. A 15 m/s corner with a reachable term of 20 m/s allows sqrt(225 + 400) =
        // 25 m/s now.
        limit = std::min(limit, std::sqrt(corner * corner + reachable * reachable));
    }
    return limit == math::INF ? kNoCornerSpeed : std::min(limit * kMsToKph, kNoCornerSpeed);
}

// Uses the configured roadGrip alone, whereas the driving step passes the grip measured by
// CorneringGrip.
float VEKO_AI::TargetSpeedForRadius(float radius) const { return CornerSpeed(radius, roadGrip); }

// Speed at which the sideways acceleration v² / r uses up grip * g. Grip 1.1 and a 50 m radius
// give sqrt(539.6), about 23.2 m/s or 84 km/h. Negative grip counts as 0 and a radius under 1 m as
// 1 m.
float VEKO_AI::CornerSpeed(float radius, float grip) const {
    return std::sqrt(std::max(grip, 0.0f) * kGravity * std::max(radius, 1.0f)) * kMsToKph;
}

float VEKO_AI::CorneringGrip() {
    VEKO_CarController* car = CarController();
    if (!car) return roadGrip;
    // Mean peak side grip of the grounded tyres: curve, tyre and surface.
    float sum = 0.0f;
    int grounded = 0;
    for (const auto& ref : car->AllWheelColliders()) {
        VEKO_WheelCollider* wheel = ref.get();
        const platform::WheelCollider* physics = wheel ? wheel->WheelCollider() : nullptr;
        // Wheels in the air or switched off would distort the mean, so they are left out; if none
        // remains, roadGrip is used.
        if (!physics || !physics->enabled() || !physics->isGrounded()) continue;
        float surface = 1.0f;
        if (const VEKO_GroundMaterials* materials = wheel->cachedGroundMaterials.get())
            if (wheel->groundIndex >= 0 && wheel->groundIndex < static_cast<int>(materials->frictions.size()))
                surface = materials->frictions[static_cast<size_t>(wheel->groundIndex)].sidewaysStiffness;
        sum += physics->sidewaysFriction.peak() * wheel->grip * surface;
        ++grounded;
    }
    if (grounded == 0) return roadGrip;
    // The tyres can only lower the configured grip, never raise it above roadGrip.
    return std::min(roadGrip, kTyreGripShare * sum / static_cast<float>(grounded));
}

void VEKO_AI::ComputeControls() {
    VEKO_CarController* car = CarController();
    NavMeshAgent* agent = _agent.get();
    if (!car || !agent) return;
    // A car rolling backwards counts as standing still for the speed control.
    const float speed = std::max(car->speed, 0.0f);
    const Object& carObject = car->object();
    const Rigidbody* body = car->Rigid();
    const Vec3 velocity = body ? body->velocity() : Vec3::zero();
    const Vec3 angular = body ? body->angularVelocity() : Vec3::zero();
    // Steering works from where the car will be in half a second, 10 m on at 20 m/s, and from the
    // heading it will have turned to, so it eases off before the car has swung too far.
    const Vec3 predictedPosition = carObject.position() + velocity * kPredictSeconds;
    const Quat predictedRotation = carObject.rotation() * Quat::euler(angular * (kPredictSeconds * math::RAD2DEG));

    VEKO_Inputs& out = *inputs;
    // Comes before the reversing case, so a stop or a missing path wins over a recovery. Returning
    // here leaves the speed controller's memory as it was.
    if (!agent->hasPath() || stopNow) {
        out.steerInput = out.throttleInput = out.handbrakeInput = 0.0f;
        out.brakeInput = maxBrake;
        return;
    }
    // Full brake is what backs the car up here, since ReverseRecovery has switched autoReverse on.
    if (reverseNow) {
        out.steerInput = out.throttleInput = out.handbrakeInput = 0.0f;
        out.brakeInput = 1.0f;
        return;
    }

    // With the defaults the minimum of 5 m holds up to 20 km/h, and 100 km/h looks 25 m ahead.
    const float lookAhead = std::max(minLookAhead, lookAheadPerKph * speed);
    const Vec3 aim = isWaypointBehaviour(behaviour) ? WaypointLookAheadPoint(lookAhead) : PathLookAheadPoint(lookAhead);
    const Vec3 toAim = aim - predictedPosition;
    const Vec3 local = Quat::inverse(predictedRotation) * toAim;
    // The bearing to the aim point in the predicted car frame; with sensitivity 3, full lock is
    // reached at a third of a radian, about 19 degrees.
    const float steer = math::clamp(std::atan2(local.x, local.z) * steerSensitivity, -1.0f, 1.0f);

    const bool scanFar = behaviour == BehaviourType::RaceWaypoints || behaviour == BehaviourType::ChaseTarget;
    const float radius = std::max(TightestRadiusAhead(scanFar ? raceLookAhead : lookAhead), 1.0f);
    float targetSpeed = CornerSpeed(radius, CorneringGrip());
    // On open ground the planned path runs straight at the look-ahead
    // point; the loop's own bends set the corner speed there.
    if (isWaypointBehaviour(behaviour)) targetSpeed = std::min(targetSpeed, WaypointCornerSpeedAhead());
    const VEKO_AIBrakeZone* zone = currentBrakeZone.get();
    // A zone can only lower the target, so a tighter corner inside it still counts.
    if (zone) targetSpeed = std::min(targetSpeed, zone->targetSpeed);

    const float dt = Time::fixedDeltaTime();
    const float g = math::clamp01(agressiveness / 3.0f);
    // The controller output that means full throttle or full brake. It falls from 30 to 10 as
    // agressiveness rises from 0 to 3, so a higher value reacts harder to the same error; the
    // default 2 gives about 16.7.
    const float scale = 30.0f - 20.0f * g;
    const float error = targetSpeed - speed;
    // Past the target the integral empties, so what built up while the car
    // was held back or slowed for a corner is not driven on afterwards.
    if ((error < 0.0f && pidIntegral > 0.0f) || (error > 0.0f && pidIntegral < 0.0f)) pidIntegral = 0.0f;
    pidIntegral += error * dt;
    if (ki > 0.0f) {
        // Limits ki * integral to the share of full output: with the defaults the bound is 0.3 *
        // 16.7 / 0.01, about 500 km/h·s, which adds at most 0.3 of throttle or brake.
        const float bound = kIntegralShare * scale / ki;
        pidIntegral = math::clamp(pidIntegral, -bound, bound);
    }
    const float derivative = dt > 0.0f ? (error - lastSpeedError) / dt : 0.0f;
    lastSpeedError = error;
    const float pid = kp * error + ki * pidIntegral + kd * derivative;
    // The sign of one output picks the pedal, so throttle and brake commands can't both be above
    // zero.
    const float throttleCommand = math::clamp01(pid / scale);
    const float brakeCommand = math::clamp01(-pid / scale);

    const float overSpeed =
        speed > targetSpeed && targetSpeed > 0.0f
            ? math::clamp01((speed - targetSpeed) / targetSpeed) * brakeFeedForwardFactor
            : 0.0f;
    const Vec3 predictedForward = predictedRotation * Vec3::forward();
    // Brakes for a heading far off the aim: full demand comes at 20 degrees for g = 0 and at 75
    // for g = 1, so an aggressive driver tolerates a larger angle.
    const float corner = math::clamp01(Vec3::angle(predictedForward, toAim) / (20.0f + 55.0f * g)) * maxBrake;

    // The strongest demand wins rather than the sum, as the three often answer the same corner.
    float brake = std::max({brakeCommand * maxBrake, overSpeed, corner});
    if (brake < kMinBrake || speed < kNoBrakeBelowSpeed) brake = 0.0f;
    float throttle = brake > 0.0f ? 0.0f : throttleCommand * maxThrottle;
    // Applied after the cut-offs above, so a zone slows the car even with a weak demand or at low
    // speed. At 60 km/h in a 50 km/h zone the demand is 0.2, below kMinBrake, yet it is kept.
    if (zone && speed > zone->targetSpeed && zone->targetSpeed > 0.0f) {
        brake = std::max(brake, math::clamp01((speed - zone->targetSpeed) / zone->targetSpeed) * maxBrake);
        throttle = 0.0f;
    }
    out.steerInput = steer;
    out.throttleInput = math::clamp01(throttle);
    out.brakeInput = math::clamp01(brake);
    out.handbrakeInput = 0.0f;
}

// The car must stay nearly still in forward direction, with real throttle, for more than
// kStuckSeconds without a break; one step that fails the test restarts the count. Testing
// reverseNow keeps a second recovery from starting during the first.
void VEKO_AI::HandleStuck() {
    VEKO_CarController* car = CarController();
    if (car && car->canControl && !reverseNow && car->direction == 1 && std::fabs(car->speed) < kStuckSpeed &&
        inputs->throttleInput >= kStuckThrottle) {
        stuckTimer += Time::fixedDeltaTime();
        if (stuckTimer > kStuckSeconds) {
            stuckTimer = 0.0f;
            startRoutine(ReverseRecovery());
        }
    } else {
        stuckTimer = 0.0f;
    }
}

Routine VEKO_AI::ReverseRecovery() {
    m_recovering = true;
    VEKO_CarController* car = CarController();
    if (VEKO_Input* input = car ? car->Inputs() : nullptr) input->autoReverse = true;
    reverseNow = true;
    co_await WaitSeconds{kReverseSeconds};
    reverseNow = false;
    // Fetched again because the car may have gone during the wait.
    car = CarController();
    if (VEKO_Input* input = car ? car->Inputs() : nullptr) input->autoReverse = false;
    if (VEKO_Gearbox* gearbox = car ? car->Gearbox() : nullptr) gearbox->ShiftToGear(0);
    m_recovering = false;
}

void VEKO_AI::BlendAvoidance() {
    // The search happens once, even if it finds nothing, so an avoidance component added later is
    // not picked up.
    if (!m_avoidanceLooked) {
        obstacleAvoidance = getComponent<VEKO_AIDynamicObstacleAvoidance>();
        m_avoidanceLooked = true;
    }
    const VEKO_AIDynamicObstacleAvoidance* avoidance = obstacleAvoidance.get();
    if (!avoidance) return;
    const float s = avoidance->steerInput;
    // Small avoidance values are ignored, larger ones are added at double weight: 0.2 of steering
    // with 0.3 of avoidance gives 0.8. This follows every outcome of ComputeControls, so it also
    // steers while stopping or reversing.
    if (std::fabs(s) >= kAvoidanceDeadband && stuckTimer < kStuckSeconds)
        inputs->steerInput = math::clamp(inputs->steerInput + kAvoidanceGain * s, -1.0f, 1.0f);
}

// The names stand in the order of the enumerators, so a new behaviour must take the same place in
// both lists.
PLATFORM_REGISTER_ENUM(VEKO_AI::BehaviourType, "FollowWaypoints", "RaceWaypoints", "FollowTarget", "ChaseTarget");

// Registers the tuning values and references; run state such as the waypoint index, timers and
// controller memory is left out.
PLATFORM_REGISTER_COMPONENT(VEKO_AI, VEKO_Component) {
    t.field("behaviour", &VEKO_AI::behaviour);
    t.field("waypointsContainer", &VEKO_AI::waypointsContainer);
    t.field("target", &VEKO_AI::target);
    t.field("waypointReachThreshold", &VEKO_AI::waypointReachThreshold);
    t.field("raceLookAhead", &VEKO_AI::raceLookAhead);
    t.field("roadGrip", &VEKO_AI::roadGrip);
    t.field("maxThrottle", &VEKO_AI::maxThrottle);
    t.field("maxBrake", &VEKO_AI::maxBrake);
    t.field("agressiveness", &VEKO_AI::agressiveness);
    t.field("steerSensitivity", &VEKO_AI::steerSensitivity);
    t.field("minLookAhead", &VEKO_AI::minLookAhead);
    t.field("lookAheadPerKph", &VEKO_AI::lookAheadPerKph);
    t.field("kp", &VEKO_AI::kp);
    t.field("ki", &VEKO_AI::ki);
    t.field("kd", &VEKO_AI::kd);
    t.field("followTargetDistance", &VEKO_AI::followTargetDistance);
    t.field("chasePredictionTime", &VEKO_AI::chasePredictionTime);
    t.field("checkStuck", &VEKO_AI::checkStuck);
    t.field("brakeFeedForwardFactor", &VEKO_AI::brakeFeedForwardFactor);
}
