// Joints: locked, limited and free axes, hinges with limits, springs and
// motors, breaking, swapping the connected body and projection.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>

using namespace platform;

namespace {

using M = ConfigurableJointMotion;

// Shared scene helpers: a test builds bodies in code, steps whole frames and measures poses
// afterwards. Some tests swap in a new runtime halfway, so the helpers go through the runtime
// member at the time of the call and keep no scene pointers of their own.
class PhysicsJointTest : public testing_support::RuntimeTest {
protected:
    // The base set-up has to come first, because the next line already dereferences runtime.
    void SetUp() override {
        RuntimeTest::SetUp();
        runtime->time().fixedDeltaTime = 0.02f;
    }
    // Makes a half-metre box with its pose set before any physics component exists, so a joint
    // added later starts from that pose. With kinematic true it serves as an anchor that gravity
    // does not move.
    Rigidbody* body(const std::string& name, const Vec3& position, float mass = 10.0f, bool kinematic = false) {
        Object* o = runtime->createObject(name);
        o->setPosition(position);
        o->addComponent<BoxCollider>()->size = Vec3(0.5f, 0.5f, 0.5f);
        auto* rb = o->addComponent<Rigidbody>();
        rb->setMass(mass);
        rb->setKinematic(kinematic);
        return rb;
    }
    // Sets all six axes in one go. A test that wants one special axis calls this first and then
    // overrides that axis, since a later call would overwrite it.
    static void setAll(ConfigurableJoint& j, M linear, M angular) {
        j.xMotion = j.yMotion = j.zMotion = linear;
        j.angularXMotion = j.angularYMotion = j.angularZMotion = angular;
    }
    // Adding 0.5 before the cast rounds to the nearest frame: 0.1 s gives 5.5, cut to 5 frames.
    // Without it a quotient just under a whole number would lose a frame.
    void seconds(float s) { frames(static_cast<int>(s / 0.02f + 0.5f), 0.02f); }
};

TEST_F(PhysicsJointTest, LockedConfigurableJointKeepsItsBodiesTogether) {
    Rigidbody* anchor = body("Anchor", Vec3(0, 5, 0), 1.0f, true);
    Rigidbody* held = body("Held", Vec3(2, 5, 0));
    auto* j = held->object().addComponent<ConfigurableJoint>();
    j->connectedBody = anchor;
    setAll(*j, M::Locked, M::Locked);
    // The control: same anchor, but free axes. Two seconds of free fall is about 19.6 m, from y =
    // 5 to roughly -14.6, well past the -10 checked below.
    Rigidbody* loose = body("Loose", Vec3(-2, 5, 0));
    auto* free = loose->object().addComponent<ConfigurableJoint>();
    free->connectedBody = anchor;
    setAll(*free, M::Free, M::Free);
    seconds(2);
    EXPECT_NEAR(held->position().y, 5.0f, 0.03f);
    EXPECT_NEAR(Vec3::distance(held->position(), anchor->position()), 2.0f, 0.02f);
    EXPECT_LT(Quat::angle(held->rotation(), Quat::identity()), 2.0f);
    EXPECT_LT(loose->position().y, -10.0f); // free axes: it just falls

    // Two dynamic bodies thrown together stay together.
    Rigidbody* a = body("A", Vec3(0, 20, 10), 5.0f);
    Rigidbody* b = body("B", Vec3(1, 20, 10), 5.0f);
    auto* ab = b->object().addComponent<ConfigurableJoint>();
    ab->connectedBody = a;
    setAll(*ab, M::Locked, M::Locked);
    seconds(0.02f);
    // Velocity is given to a alone, so b can keep its distance and angle only if the joint passes
    // the motion on.
    a->setVelocity(Vec3(3, 5, 0));
    a->setAngularVelocity(Vec3(0, 2, 0));
    seconds(1);
    EXPECT_NEAR(Vec3::distance(a->position(), b->position()), 1.0f, 0.02f);
    EXPECT_LT(Quat::angle(a->rotation(), b->rotation()), 2.0f);
    // Guards against an empty pass: the pair must really have turned, or the two checks above
    // would hold for bodies standing still.
    EXPECT_GT(Quat::angle(a->rotation(), Quat::identity()), 30.0f);
}

TEST_F(PhysicsJointTest, LimitedLinearAxisAllowsTravelUpToItsLimit) {
    Rigidbody* anchor = body("Anchor", Vec3(0, 5, 0), 1.0f, true);
    Rigidbody* slider = body("Slider", Vec3(0, 4, 0));
    auto* j = slider->object().addComponent<ConfigurableJoint>();
    j->connectedBody = anchor;
    setAll(*j, M::Locked, M::Locked);
    // Overrides one axis of the fully locked joint. The limit counts from the starting pose, so
    // the slider may sink from 4 to 4 - 0.5 = 3.5 while x stays locked.
    j->yMotion = M::Limited;
    j->linearLimit.limit = 0.5f;
    seconds(2);
    EXPECT_NEAR(slider->position().y, 3.5f, 0.03f);
    EXPECT_NEAR(slider->position().x, 0.0f, 0.01f);
}

TEST_F(PhysicsJointTest, HingeSwingsWithinItsLimits) {
    // A bar hinged to the world 1 m to its left, axis z. Gravity turns it
    // about -z: a negative hinge angle.
    struct Case {
        bool limits;
        float min, max;  // degrees
        float lowestY;   // lowest bar centre seen (m); NaN: below 4.05
        float extreme;   // largest |angle| reached at least (degrees)
    };
    const Case cases[] = {
        {true, -30.0f, 30.0f, 4.5f, 25.0f},   // rests on the lower limit, sin 30° = 0.5 m down
        {true, -30.0f, 0.0f, 4.5f, 25.0f},
        {true, 0.0f, 30.0f, 5.0f, 0.0f},      // the limit holds it up
        {false, 0.0f, 0.0f, std::nanf(""), 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.limits << " " << c.min << ".." << c.max);
        // The old runtime is destroyed before the next is built, so two never exist at once. The
        // new one needs its step length set again, because SetUp only configured the first.
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        Rigidbody* bar = body("Bar", Vec3(1, 5, 0));
        auto* h = bar->object().addComponent<HingeJoint>();
        // In the bar's own frame: its centre at (1, 5, 0) plus (-1, 0, 0) puts the hinge at (0, 5,
        // 0), the point the distance check measures from.
        h->anchor = Vec3(-1, 0, 0);
        h->axis = Vec3(0, 0, 1);
        h->useLimits = c.limits;
        h->limits = JointLimits{c.min, c.max, 0.0f};
        // The extremes start from the starting pose, angle 0 and height 5, so a bar that is held
        // up reports a lowest height of 5 rather than a stray value.
        float lo = 0, hi = 0, lowest = 5;
        for (int i = 0; i < 100; ++i) {
            // One step per sample, 100 samples for 2 s, so that the peak of a swing is caught and
            // not just the final pose.
            seconds(0.02f);
            lo = std::min(lo, h->angle());
            hi = std::max(hi, h->angle());
            lowest = std::min(lowest, bar->position().y);
            EXPECT_NEAR(Vec3::distance(bar->position(), Vec3(0, 5, 0)), 1.0f, 0.03f);
        }
        if (c.limits) {
            // Limits may give a little under load: 4° of slack lets a -30° limit be seen at up to
            // -34°.
            EXPECT_GE(lo, c.min - 4.0f);
            EXPECT_LE(hi, c.max + 4.0f);
            EXPECT_NEAR(lowest, c.lowestY, 0.06f);
        } else {
            EXPECT_LT(lowest, 4.05f);
        }
        // Gravity swings the bar to negative angles, so -lo is the size of the swing. In the
        // held-up case the bound is 0, which holds because lo starts at 0 and can only fall.
        EXPECT_GE(-lo, c.extreme);
    }
}

TEST_F(PhysicsJointTest, HingeSpringBalancesGravityAndMotorReachesItsSpeed) {
    Rigidbody* bar = body("Bar", Vec3(1, 5, 0));
    auto* h = bar->object().addComponent<HingeJoint>();
    h->anchor = Vec3(-1, 0, 0);
    h->axis = Vec3(0, 0, 1);
    h->useSpring = true;
    h->spring = JointSpring{500.0f, 60.0f, 0.0f};
    // Long enough for the swing to die down; the angle is read at rest.
    seconds(4);
    // Gravity torque m·g·l = 98.1 N·m against 500 N·m/rad: 11.2°.
    EXPECT_NEAR(std::fabs(h->angle()), 98.1f / 500.0f * math::RAD2DEG, 1.0f);

    Rigidbody* wheel = body("Wheel", Vec3(0, 20, 0), 2.0f);
    wheel->setUseGravity(false);
    auto* m = wheel->object().addComponent<HingeJoint>();
    m->axis = Vec3(1, 0, 0);
    m->useMotor = true;
    m->motor = JointMotor{90.0f, 50.0f, false};
    seconds(1);
    EXPECT_NEAR(m->velocity(), 90.0f, 3.0f);
    const float before = m->angle();
    seconds(0.2f);
    // 90°/s for 0.2 s is 18°. This checks that the angle itself advances and not just the reported
    // speed.
    EXPECT_NEAR(math::deltaAngle(before, m->angle()), 18.0f, 1.0f);
    // The joint reports degrees per second, the body radians per second: 90° is about 1.571 rad.
    EXPECT_NEAR(wheel->angularVelocity().magnitude(), 90.0f * math::DEG2RAD, 0.05f);
}

TEST_F(PhysicsJointTest, JointBreaksAboveItsBreakForce) {
    Rigidbody* weak = body("Weak", Vec3(0, 5, 0));
    auto* wj = weak->object().addComponent<FixedJoint>();
    wj->breakForce = 50.0f; // holding 10 kg takes 98 N
    Rigidbody* strong = body("Strong", Vec3(3, 5, 0));
    auto* sj = strong->object().addComponent<FixedJoint>();
    sj->breakForce = 500.0f;
    // A broken joint is expected to be gone as a component, so it is watched through a Ref; the
    // raw pointer wj must not be used after the step.
    Ref<Joint> weakJoint(wj);
    seconds(1);
    EXPECT_TRUE(weakJoint.missing());
    EXPECT_LT(weak->position().y, 2.0f);
    EXPECT_NEAR(strong->position().y, 5.0f, 0.02f);
    EXPECT_NEAR(sj->currentForce().magnitude(), 98.1f, 5.0f);
}

TEST_F(PhysicsJointTest, ConnectedBodyCanBeSwappedAtRunTime) {
    Rigidbody* left = body("Left", Vec3(-5, 5, 0), 1.0f, true);
    Rigidbody* right = body("Right", Vec3(5, 5, 0), 1.0f, true);
    Rigidbody* held = body("Held", Vec3(-4, 5, 0));
    auto* j = held->object().addComponent<ConfigurableJoint>();
    j->connectedBody = left;
    setAll(*j, M::Locked, M::Locked);
    seconds(0.5f);
    EXPECT_NEAR(held->position().x, -4.0f, 0.02f);
    // Hand it to the right anchor with an explicit anchor point: it is pulled there.
    j->autoConfigureConnectedAnchor = false;
    // In the frame of the new connected body: right stands at x = 5, so the held body is drawn to
    // 5 - 1 = 4, 8 m from where it was.
    j->connectedAnchor = Vec3(-1, 0, 0);
    j->connectedBody = right;
    seconds(2);
    EXPECT_NEAR(held->position().x, 4.0f, 0.05f);
    EXPECT_NEAR(held->position().y, 5.0f, 0.05f);
}

// A joint built locked to a world point far away and freed before the next
// step (a parked trailer's hitch at its first start) must not pull its body
// there for one step: 20 ms of a locked constraint across 450 m flings it.
TEST_F(PhysicsJointTest, FieldEditsTakeEffectInTheNextStep) {
    Rigidbody* parked = body("Parked", Vec3(15, 5, -455));
    auto* j = parked->object().addComponent<ConfigurableJoint>();
    j->autoConfigureConnectedAnchor = false;
    j->connectedAnchor = Vec3::zero();
    setAll(*j, M::Locked, M::Locked);
    PhysicsWorld::of(runtime->activeScene()).syncTransforms(); // built, locked to the origin
    setAll(*j, M::Free, M::Free);
    seconds(0.1f);
    // Height is left out on purpose, since the freed body falls about 5 cm in these 0.1 s, gaining
    // about 1 m/s.
    EXPECT_NEAR(parked->position().x, 15.0f, 0.01f);
    EXPECT_NEAR(parked->position().z, -455.0f, 0.01f);
    EXPECT_LT(parked->velocity().magnitude(), 2.0f); // only what gravity gave it
}

TEST_F(PhysicsJointTest, ProjectionPullsTheBodyBackOntoItsAnchor) {
    for (bool projection : {false, true}) {
        SCOPED_TRACE(projection);
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        Rigidbody* anchor = body("Anchor", Vec3(0, 5, 0), 1.0f, true);
        Rigidbody* held = body("Held", Vec3(1, 5, 0), 50.0f);
        auto* j = held->object().addComponent<ConfigurableJoint>();
        j->connectedBody = anchor;
        setAll(*j, M::Locked, M::Locked);
        j->projectionMode = projection ? JointProjectionMode::PositionAndRotation : JointProjectionMode::None;
        j->projectionDistance = 0.05f;
        seconds(0.1f);
        anchor->teleport(Vec3(0, 10, 0), Quat::identity());
        // A single step, because the solver could close the gap by itself given more time and the
        // two modes would then look alike. The target is the moved anchor plus the original 1 m
        // offset.
        seconds(0.02f);
        const float error = Vec3::distance(held->position(), Vec3(1, 10, 0));
        if (projection)
            EXPECT_LT(error, 0.06f);
        else
            EXPECT_GT(error, 0.5f);
    }
}

} // namespace
