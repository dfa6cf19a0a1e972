// The physics wheel on a 1200 kg four-wheel body: suspension, drive, brakes,
// steering, side grip, free rolling, holding on a slope, slip signs and the
// ground test's exclusions.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr float kMass = 1200.0f;   // kg
constexpr float kSpring = 35000.0f; // N/m
constexpr float kTravel = 0.3f;     // m
constexpr float kRadius = 0.35f;    // m
constexpr float kG = 9.81f;

enum Wheel { FL, FR, RL, RR };

class PhysicsWheelTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        runtime->time().fixedDeltaTime = 0.02f;
    }
    // A 400 m slab whose top face passes through the origin, tilted about x
    // (a positive angle makes +z downhill).
    Object* ground(float slopeDeg = 0.0f) {
        Object* g = runtime->createObject("Ground");
        const Quat q = Quat::euler(slopeDeg, 0, 0);
        g->setPositionAndRotation(q * Vec3(0, -0.5f, 0), q);
        g->addComponent<BoxCollider>()->size = Vec3(400, 1, 400);
        return g;
    }
    // Wheels at (±0.8, 0, ±1.3) under a 1.8 x 0.5 x 4 m body box, resting
    // close to their static height.
    Object* car(const Quat& rotation = Quat::identity(), const Vec3& offset = Vec3::zero()) {
        Object* c = runtime->createObject("Car");
        c->setPositionAndRotation(rotation * Vec3(0, 0.45f, 0) + offset, rotation);
        auto* box = c->addComponent<BoxCollider>();
        box->center = Vec3(0, 0.3f, 0);
        box->size = Vec3(1.8f, 0.5f, 4.0f);
        body = c->addComponent<Rigidbody>();
        body->setMass(kMass);
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        const Vec3 at[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            Object* w = runtime->activeScene().createObject(names[i], c);
            w->setLocalPosition(at[i]);
            wheels[i] = w->addComponent<WheelCollider>();
            wheels[i]->radius = kRadius;
            wheels[i]->mass = 20.0f;
            wheels[i]->suspensionDistance = kTravel;
            wheels[i]->suspensionSpring = JointSpring{kSpring, 4500.0f, 0.5f};
        }
        return c;
    }
    void seconds(float s) { frames(static_cast<int>(s / 0.02f + 0.5f), 0.02f); }
    Vec3 localVelocity() const { return Quat::inverse(body->rotation()) * body->velocity(); }
    float forwardSpeed() const { return localVelocity().z; }
    void setMotor(std::initializer_list<Wheel> which, float torque) {
        for (Wheel w : which) wheels[w]->motorTorque = torque;
    }
    void setBrakes(float torque) {
        for (auto* w : wheels) w->brakeTorque = torque;
    }
    void setSteer(float deg) {
        wheels[FL]->steerAngle = deg;
        wheels[FR]->steerAngle = deg;
    }
    float yawDegrees() const {
        const Vec3 f = body->rotation() * Vec3::forward();
        return std::atan2(f.x, f.z) * math::RAD2DEG;
    }
    // Cruise at the given speed: the body moving forward and the wheels rolling with it.
    void rollAt(float mps) {
        body->setVelocity(body->rotation() * Vec3(0, 0, mps));
        for (auto* w : wheels) w->state().spin = mps / kRadius;
    }

    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {};
};

TEST_F(PhysicsWheelTest, SettlesAtTheSpringsLoadedRestPoint) {
    ground();
    car();
    seconds(2);
    for (auto* w : wheels) {
        ASSERT_TRUE(w->isGrounded());
        EXPECT_NEAR(w->compression(), 0.5f * kTravel, 0.05f * kTravel);
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.force, kMass * kG / 4.0f, 0.05f * kMass * kG / 4.0f);
        EXPECT_NEAR(w->sprungMass(), kMass / 4.0f, 0.05f * kMass / 4.0f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    }
    EXPECT_LT(body->velocity().magnitude(), 0.01f);
}

TEST_F(PhysicsWheelTest, SprungMassFollowsTheCentreOfMass) {
    ground();
    car();
    body->setCenterOfMass(Vec3(0, 0.3f, 0.65f)); // a quarter of the wheelbase ahead of the middle
    seconds(2);
    const float front = wheels[FL]->sprungMass() + wheels[FR]->sprungMass();
    const float rear = wheels[RL]->sprungMass() + wheels[RR]->sprungMass();
    EXPECT_NEAR(front + rear, kMass, 1.0f);
    EXPECT_NEAR(front, 0.75f * kMass, 0.02f * kMass);
    // The front springs carry three times the load at the same rest point.
    EXPECT_NEAR(wheels[FL]->compression(), 0.5f * kTravel, 0.05f * kTravel);
    EXPECT_NEAR(wheels[RL]->compression(), 0.5f * kTravel, 0.05f * kTravel);
    WheelHit frontHit, rearHit;
    ASSERT_TRUE(wheels[FL]->getGroundHit(frontHit) && wheels[RL]->getGroundHit(rearHit));
    EXPECT_NEAR(frontHit.force, 3.0f * rearHit.force, 0.1f * frontHit.force);
}

TEST_F(PhysicsWheelTest, MotorTorqueDrivesForwardAndBackward) {
    struct Case {
        float torque;
        float sign;
    };
    for (const Case c : {Case{400.0f, 1.0f}, Case{-400.0f, -1.0f}}) {
        SCOPED_TRACE(c.torque);
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        ground();
        car();
        seconds(1);
        setMotor({RL, RR}, c.torque);
        seconds(2);
        // Drive force 2·T/r on the body plus the four wheels' spin inertia.
        const float wheelInertia = 4.0f * 0.5f * 20.0f * kRadius * kRadius / (kRadius * kRadius);
        const float expected = 2.0f * std::fabs(c.torque) / kRadius / (kMass + wheelInertia) * 2.0f;
        EXPECT_NEAR(forwardSpeed() * c.sign, expected, 0.1f * expected);
        EXPECT_GT(wheels[RL]->rpm() * c.sign, 0.0f);
        EXPECT_GT(body->position().z * c.sign, 1.0f);
        EXPECT_NEAR(body->position().x, 0.0f, 0.01f);
    }
}

TEST_F(PhysicsWheelTest, BrakeTorqueStopsTheCarAndHoldsIt) {
    ground();
    car();
    seconds(1);
    rollAt(12.0f);
    seconds(0.2f);
    const float z0 = body->position().z;
    setBrakes(1000.0f);
    seconds(4);
    EXPECT_LT(std::fabs(forwardSpeed()), 0.02f);
    // At least the sliding friction's deceleration (asymptote 0.5 g).
    const float stoppedAt = body->position().z - z0;
    EXPECT_LT(stoppedAt, 12.0f * 12.0f / (2.0f * 0.45f * kG));
    EXPECT_GT(stoppedAt, 5.0f);
    for (auto* w : wheels) EXPECT_NEAR(w->rpm(), 0.0f, 0.1f);
    const float z1 = body->position().z;
    seconds(2);
    EXPECT_NEAR(body->position().z, z1, 0.002f);
}

TEST_F(PhysicsWheelTest, SteeringTurnsTheCarTowardTheSteeredSide) {
    for (float steer : {15.0f, -15.0f}) {
        SCOPED_TRACE(steer);
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        ground();
        car();
        seconds(1);
        rollAt(8.0f);
        setSteer(steer);
        setMotor({RL, RR}, 150.0f);
        seconds(2);
        // A positive steer angle turns right (clockwise seen from above).
        EXPECT_GT(yawDegrees() * math::sign(steer), 30.0f);
        EXPECT_GT(body->position().x * math::sign(steer), 2.0f);
        // The tyres grip: the body follows its heading without much sideways slide.
        EXPECT_LT(std::fabs(localVelocity().x), 0.15f * std::fabs(forwardSpeed()));
    }
}

// The steered direction is kept between steps: every new angle, back and
// forth on the same car, must reach the tyre's rolling direction at once.
TEST_F(PhysicsWheelTest, EachNewSteerAngleTurnsTheTyreAtOnce) {
    ground();
    car();
    seconds(1);
    for (float steer : {20.0f, -20.0f, 0.0f, 35.0f, 35.0f, -5.0f}) {
        SCOPED_TRACE(steer);
        setSteer(steer);
        frames(1, 0.02f);
        const float a = steer * math::DEG2RAD;
        const Vec3 steered = body->rotation() * Vec3(std::sin(a), 0, std::cos(a)); // + turns right
        const Vec3 straight = body->rotation() * Vec3::forward();
        for (int i = 0; i < 4; ++i) {
            WheelHit hit;
            ASSERT_TRUE(wheels[i]->getGroundHit(hit));
            const Vec3 expected = i == FL || i == FR ? steered : straight;
            EXPECT_GT(Vec3::dot(hit.forwardDir, expected), 0.99995f) << "wheel " << i;
        }
    }
}

TEST_F(PhysicsWheelTest, StandingCarResistsASidewaysPushWithinItsGrip) {
    ground();
    car();
    seconds(1);
    const float x0 = body->position().x;
    for (int i = 0; i < 100; ++i) {
        body->addForce(Vec3(0.3f * kMass * kG, 0, 0));
        seconds(0.02f);
    }
    EXPECT_NEAR(body->position().x, x0, 0.02f);
    // A push beyond the tyres' grip slides the car.
    for (int i = 0; i < 100; ++i) {
        body->addForce(Vec3(1.3f * kMass * kG, 0, 0));
        seconds(0.02f);
    }
    EXPECT_GT(body->position().x - x0, 1.0f);
}

TEST_F(PhysicsWheelTest, FreeRollingWheelsTurnAtRoadSpeed) {
    ground();
    car();
    seconds(1);
    body->setVelocity(Vec3(0, 0, 10.0f)); // wheels still at rest: they spin up
    seconds(2);
    const float v = forwardSpeed();
    EXPECT_GT(v, 9.3f);
    const float expectedRpm = v / (2.0f * math::PI * kRadius) * 60.0f;
    for (auto* w : wheels) {
        EXPECT_NEAR(w->rpm(), expectedRpm, 0.02f * expectedRpm);
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.forwardSlip, 0.0f, 0.01f);
    }
}

// Spin damping works on the wheel's spin against the road: it calms a wheel
// spinning in the air or faster than the road, but a loaded wheel rolling
// with the road loses nothing to it, however high the rate.
TEST_F(PhysicsWheelTest, SpinDampingCalmsSlipButNeverBrakesARollingWheel) {
    struct Row {
        float rate;        // N·m per rad/s
        float maxLoss;     // m/s lost in 5 s of coasting at 30 m/s
    };
    float lost[2] = {0, 0};
    const Row rows[] = {{0.0f, 1.0f}, {5.0f, 1.0f}};
    for (int r = 0; r < 2; ++r) {
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        ground();
        car(Quat::identity(), Vec3(0, 0, -150));
        seconds(1);
        for (auto* w : wheels) w->wheelDampingRate = rows[r].rate;
        rollAt(30.0f);
        seconds(5);
        lost[r] = 30.0f - forwardSpeed();
        EXPECT_LT(lost[r], rows[r].maxLoss) << "rate " << rows[r].rate;
    }
    // Heavy damping costs no more than 2 % of the speed over the undamped roll.
    EXPECT_LT(lost[1] - lost[0], 0.6f);

    // In the air the same damping stops the spin.
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    runtime->time().fixedDeltaTime = 0.02f;
    car();
    body->setUseGravity(false);
    for (auto* w : wheels) {
        w->wheelDampingRate = 5.0f;
        w->state().spin = 50.0f;
    }
    seconds(1);
    for (auto* w : wheels) EXPECT_LT(std::abs(w->state().spin), 50.0f * 0.1f);
}

TEST_F(PhysicsWheelTest, BrakedCarStandsStillOnATenPercentSlope) {
    const float slope = std::atan(0.1f) * math::RAD2DEG;
    ground(slope);
    car(Quat::euler(slope, 0, 0));
    setBrakes(800.0f);
    seconds(1.5f);
    const Vec3 start = body->position();
    seconds(10);
    EXPECT_LT(Vec3::distance(body->position(), start), 0.01f);
    // Released, it rolls downhill (+z).
    setBrakes(0.0f);
    seconds(3);
    EXPECT_GT(body->position().z - start.z, 1.0f);
}

TEST_F(PhysicsWheelTest, SlipSigns) {
    struct Case {
        const char* what;
        float motor;        // rear wheels, N·m
        float brake;        // all wheels, N·m
        Vec3 localVelocity; // set on the body, m/s
        float forward;      // expected sign of the rear forward slip (0: near zero)
        float sideways;     // expected sign of the sideways slip (0: near zero)
    };
    const Case cases[] = {
        {"wheelspin forward", 4000, 0, {0, 0, 0}, 1, 0},
        {"wheelspin backward", -4000, 0, {0, 0, 0}, -1, 0},
        {"locked while rolling forward", 0, 5000, {0, 0, 15}, -1, 0},
        {"locked while rolling backward", 0, 5000, {0, 0, -15}, 1, 0},
        {"sliding to the right", 0, 0, {6, 0, 6}, 0, 1},
        {"sliding to the left", 0, 0, {-6, 0, 6}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        ground();
        car();
        seconds(1);
        body->setVelocity(c.localVelocity);
        for (auto* w : wheels) w->state().spin = c.localVelocity.z / kRadius;
        setMotor({RL, RR}, c.motor);
        setBrakes(c.brake);
        seconds(0.1f);
        WheelHit hit;
        ASSERT_TRUE(wheels[RL]->getGroundHit(hit));
        if (c.forward != 0) EXPECT_GT(hit.forwardSlip * c.forward, 0.3f);
        else EXPECT_LT(std::fabs(hit.forwardSlip), 0.05f);
        if (c.sideways != 0) EXPECT_GT(hit.sidewaysSlip * c.sideways, 0.3f);
        else EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);
        EXPECT_LE(std::fabs(hit.forwardSlip), 1.0f);
        EXPECT_LE(std::fabs(hit.sidewaysSlip), 1.0f);
    }
}

// A locked tyre that slides has nothing of its grip left over for cornering:
// its whole force works against the slide, whatever the slide's angle.
TEST_F(PhysicsWheelTest, LockedWheelsSlidingAtAnAnglePushAgainstTheSlide) {
    for (float angle : {15.0f, 30.0f, 45.0f, 70.0f}) { // degrees between heading and slide
        SCOPED_TRACE(angle);
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        ground();
        car();
        seconds(1);
        const float a = angle * math::DEG2RAD;
        const Vec3 slide(10.0f * std::sin(a), 0, 10.0f * std::cos(a)); // m/s, to the right of the heading
        body->setVelocity(slide);
        for (auto* w : wheels) w->state().spin = 0.0f;
        setBrakes(5000.0f);
        seconds(0.02f);
        Vec3 dv = body->velocity() - slide;
        dv.y = 0;
        EXPECT_LT(Vec3::angle(dv, -slide), 10.0f);
        // Sliding grip of the curves: between the forward (0.5) and sideways (0.75) asymptotes.
        const float decel = dv.magnitude() / 0.02f;
        EXPECT_GT(decel, 0.45f * kG);
        EXPECT_LT(decel, 0.8f * kG);
        // At the friction limit the force lies on the ellipse of the two sliding values
        // (0.5 forward, 0.75 sideways), in polar form a·b / sqrt((b·cos)² + (a·sin)²).
        const float limit = 0.5f * 0.75f / std::sqrt(std::pow(0.75f * std::cos(a), 2.0f) + std::pow(0.5f * std::sin(a), 2.0f));
        EXPECT_NEAR(decel, limit * kG, 0.04f * kG);
    }
}

// Rear wheels locked at 60 km/h with the car sliding a little sideways: the
// free front tyres corner, the locked rear ones slide and give little side
// force per unit of their load. The axle forces come from the body's
// sideways and yaw response over one step.
TEST_F(PhysicsWheelTest, LockedRearAxleHasLessSideGripThanTheFreeFront) {
    ground();
    car();
    seconds(1);
    const Vec3 v0(1.5f, 0, 16.7f); // m/s: heading +z, sliding to the right
    body->setVelocity(v0);
    for (Wheel w : {FL, FR}) wheels[w]->state().spin = v0.z / kRadius;
    for (Wheel w : {RL, RR}) {
        wheels[w]->state().spin = 0.0f;
        wheels[w]->brakeTorque = 5000.0f;
    }
    const float dt = 0.02f;
    seconds(dt);
    const float lateral = kMass * (body->velocity().x - v0.x) / dt;            // N, front + rear
    const float yaw = body->inertiaTensor().y * body->angularVelocity().y / dt; // N·m about up
    const float arm = 1.3f;                                                     // m, axle to centre of mass
    const float front = 0.5f * (lateral + yaw / arm), rear = 0.5f * (lateral - yaw / arm);
    WheelHit hit;
    float loadFront = 0, loadRear = 0;
    for (Wheel w : {FL, FR}) loadFront += wheels[w]->getGroundHit(hit) ? hit.force : 0.0f;
    for (Wheel w : {RL, RR}) loadRear += wheels[w]->getGroundHit(hit) ? hit.force : 0.0f;
    ASSERT_GT(loadFront, 0.0f);
    ASSERT_GT(loadRear, 0.0f);
    const float gripFront = -front / loadFront, gripRear = -rear / loadRear; // against the slide
    EXPECT_GT(gripFront, 0.3f);
    EXPECT_GE(gripRear, 0.0f);
    EXPECT_LT(gripRear, 0.4f * gripFront);
    // The rear slides: its wheels are still locked and report it.
    ASSERT_TRUE(wheels[RL]->getGroundHit(hit));
    EXPECT_LT(hit.forwardSlip, -0.9f);
    EXPECT_NEAR(wheels[RL]->rpm(), 0.0f, 0.1f);
}

TEST_F(PhysicsWheelTest, WorldPoseFollowsTravelSpinAndSteering) {
    ground();
    car();
    seconds(1);
    WheelCollider& w = *wheels[FL];
    Vec3 pos;
    Quat rot;
    w.getWorldPose(pos, rot);
    const Object& o = w.object();
    EXPECT_TRUE(Vec3::approximately(pos, o.position() - o.up() * (kTravel - w.compression())));
    EXPECT_LT(Quat::angle(rot, o.rotation()), 0.5f);

    setSteer(30.0f);
    rollAt(5.0f);
    seconds(0.02f);
    float before = 0;
    w.getWorldPose(pos, rot);
    const Vec3 axle = rot * Vec3::right();
    // Steering turns the wheel about the object's up axis: its axle leans 30° from the body's right.
    EXPECT_NEAR(Vec3::angle(Vec3::projectOnPlane(axle, o.up()), o.right()), 30.0f, 0.5f);
    before = Vec3::signedAngle(o.rotation() * Quat::angleAxis(30.0f, Vec3::up()) * Vec3::up(), rot * Vec3::up(), axle);
    const float rpm = w.rpm();
    seconds(0.02f);
    w.getWorldPose(pos, rot);
    const float after = Vec3::signedAngle(o.rotation() * Quat::angleAxis(30.0f, Vec3::up()) * Vec3::up(), rot * Vec3::up(), axle);
    // One step of spin at the wheel's rpm (forward rolling tips the top forward).
    EXPECT_NEAR(math::deltaAngle(before, after), 0.5f * (rpm + w.rpm()) / 60.0f * 360.0f * 0.02f, 1.0f);
}

TEST_F(PhysicsWheelTest, GroundTestIgnoresItsOwnCarAndLayerTwo) {
    ground();
    Object* c = car();
    seconds(1);
    const float rest = wheels[FL]->compression();
    // Between the tyre and the road: inside the ground ray, clear of the ground.
    const Vec3 under = Vec3(wheels[FL]->object().position().x, 0.1f, wheels[FL]->object().position().z);

    // A collider of the car itself, right where the tyre is.
    Object* own = runtime->activeScene().createObject("OwnBump", c);
    own->setPosition(under);
    own->addComponent<BoxCollider>()->size = Vec3(0.3f, 0.05f, 0.3f);
    // A static box on the ray-ignoring layer under the other front wheel.
    Object* hidden = runtime->createObject("Hidden");
    hidden->setLayer(Layers::kIgnoreRaycast);
    hidden->setPosition(Vec3(wheels[FR]->object().position().x, 0.1f, wheels[FR]->object().position().z));
    hidden->addComponent<BoxCollider>()->size = Vec3(0.3f, 0.05f, 0.3f);
    seconds(0.1f);
    EXPECT_NEAR(wheels[FL]->compression(), rest, 0.01f);
    EXPECT_NEAR(wheels[FR]->compression(), rest, 0.01f);

    // An ordinary bump is felt.
    hidden->setLayer(Layers::kDefault);
    seconds(0.04f);
    EXPECT_GT(wheels[FR]->compression(), rest + 0.03f);
}

// The engine's own ray test for shapes other than primitives, and the car's
// exclusions for bodies of its own (a held part) but not for other bodies.
TEST_F(PhysicsWheelTest, GroundTestSeesMeshesAndOtherBodiesButNotItsOwnParts) {
    Object* g = runtime->createObject("MeshGround");
    auto* mesh = g->addComponent<MeshCollider>();
    mesh->vertices = {{-200, 0, -200}, {200, 0, -200}, {200, 0, 200}, {-200, 0, 200}};
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    Object* c = car();
    seconds(2);
    for (auto* w : wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_EQ(hit.collider, mesh);
        EXPECT_NEAR(w->compression(), 0.5f * kTravel, 0.05f * kTravel);
    }
    const float rest = wheels[FL]->compression();
    auto bumpUnder = [&](Wheel w, Object* parent) {
        Object* o = runtime->activeScene().createObject("Bump", parent);
        o->setPosition(Vec3(wheels[w]->object().position().x, 0.1f, wheels[w]->object().position().z));
        o->addComponent<BoxCollider>()->size = Vec3(0.3f, 0.05f, 0.3f);
        o->addComponent<Rigidbody>()->setKinematic(true);
        return o;
    };
    bumpUnder(FL, c);       // a part of the car with a body of its own
    bumpUnder(FR, nullptr); // somebody else's body
    seconds(0.06f);
    EXPECT_NEAR(wheels[FL]->compression(), rest, 0.01f);
    EXPECT_GT(wheels[FR]->compression(), rest + 0.03f);
}

TEST_F(PhysicsWheelTest, KinematicCarShowsItsSuspensionWithoutForces) {
    ground();
    car();
    body->setKinematic(true);
    body->object().setPosition(Vec3(0, 0.5f, 0));
    seconds(0.5f);
    for (auto* w : wheels) {
        EXPECT_TRUE(w->isGrounded());
        EXPECT_NEAR(w->compression(), kTravel - (0.5f - kRadius), 1e-3f);
    }
    EXPECT_NEAR(body->position().y, 0.5f, 1e-5f);
}

TEST_F(PhysicsWheelTest, QueriesDoNotSeeWheels) {
    ground();
    car();
    seconds(1);
    Vec3 centre;
    Quat rot;
    wheels[FL]->getWorldPose(centre, rot);
    RaycastHit hit;
    // Across both front wheels at axle height, below the body.
    EXPECT_FALSE(PhysicsWorld::active().raycast(centre + Vec3(-3, 0, 0), Vec3::right(), hit, 6.0f));
    EXPECT_TRUE(PhysicsWorld::active().overlapSphere(centre, 0.1f).empty());
}

} // namespace

// A 1000 kg two-wheel body on one axle behind its centre of mass, the front
// resting on a box foot, both wheels braked: the wheels and the foot share
// the weight, and the body comes to rest.
class AxleAndFootTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        runtime->time().fixedDeltaTime = 0.02f;
        Object* g = runtime->createObject("Ground");
        g->setPosition(Vec3(0, -0.5f, 0));
        g->addComponent<BoxCollider>()->size = Vec3(400, 1, 400);
    }
    void build(const Vec3& centreOfMass, float brake) {
        Object* t = runtime->createObject("Trailer");
        t->setPosition(Vec3(0, 0.05f, 0));
        auto* box = t->addComponent<BoxCollider>();
        box->center = Vec3(0, 0.85f, -0.6f);
        box->size = Vec3(1.9f, 1.1f, 3.6f);
        Object* foot = runtime->activeScene().createObject("Foot", t);
        auto* footBox = foot->addComponent<BoxCollider>();
        footBox->center = Vec3(0, 0.2f, 1.9f);
        footBox->size = Vec3(0.3f, 0.4f, 0.3f);
        body = t->addComponent<Rigidbody>();
        body->setMass(kTrailerMass);
        body->setCenterOfMass(centreOfMass);
        for (int i = 0; i < 2; ++i) {
            Object* w = runtime->activeScene().createObject(i == 0 ? "L" : "R", t);
            w->setLocalPosition(Vec3(i == 0 ? -0.85f : 0.85f, 0.5f, -1.0f));
            wheels[i] = w->addComponent<WheelCollider>();
            wheels[i]->radius = 0.38f;
            wheels[i]->suspensionDistance = 0.25f;
            wheels[i]->suspensionSpring = JointSpring{40000.0f, 4000.0f, 0.5f};
            wheels[i]->brakeTorque = brake;
        }
    }
    static constexpr float kTrailerMass = 1000.0f; // kg
    Rigidbody* body = nullptr;
    WheelCollider* wheels[2] = {};
};

TEST_F(AxleAndFootTest, ComesToRestWithTheWeightSharedByAxleAndFoot) {
    struct Case {
        const char* name;
        Vec3 centreOfMass; // local, m
        float brake;       // N·m per wheel
        float leftShare;   // of the mass, sprung on the left wheel
    };
    // Across the axle the split balances the body (0.1 m right of the middle:
    // 0.5 - 0.1 / 1.7 on the left); along the body the foot takes the moment.
    for (const Case& c : {Case{"parked, mass ahead of the axle", Vec3(0, 0.45f, -0.7f), 5000.0f, 0.5f},
                          Case{"free wheels", Vec3(0, 0.45f, -0.7f), 0.0f, 0.5f},
                          Case{"mass well ahead", Vec3(0, 0.45f, 0.2f), 5000.0f, 0.5f},
                          Case{"mass off to the right", Vec3(0.1f, 0.45f, -0.7f), 5000.0f, 0.5f - 0.1f / 1.7f}}) {
        SCOPED_TRACE(c.name);
        runtime.reset(); // a fresh world per case
        SetUp();
        build(c.centreOfMass, c.brake);
        float worstLate = 0.0f; // largest |v|² + |ω|² over the last second
        float worstShare = 0.0f; // largest error of the left wheel's share
        for (int i = 0; i < 150; ++i) {
            frames(1, 0.02f);
            worstShare = std::max(worstShare, std::fabs(wheels[0]->sprungMass() / kTrailerMass - c.leftShare));
            if (i >= 100)
                worstLate = std::max(worstLate, body->velocity().sqrMagnitude() + body->angularVelocity().sqrMagnitude());
        }
        EXPECT_LT(worstLate, 0.01f);
        EXPECT_LT(worstShare, 0.01f) << "a steady split, step after step";
        EXPECT_NEAR(wheels[0]->sprungMass() + wheels[1]->sprungMass(), kTrailerMass, 1.0f);
        float load = 0.0f;
        for (auto* w : wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->getGroundHit(hit));
            EXPECT_GT(hit.force, 0.0f);
            load += hit.force;
        }
        // The axle carries less than the whole weight: the foot holds the rest.
        EXPECT_LT(load, kTrailerMass * kG);
        EXPECT_GT(load, 0.3f * kTrailerMass * kG);
    }
}
