// Rigid bodies, colliders, queries, contacts, triggers and data loading,
// measured by stepping small scenes built in code.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Records every contact and trigger call it gets.
class Listener : public Component {
    PLATFORM_COMPONENT(Listener)
public:
    struct Event {
        std::string kind;  // "enter", "stay", "exit", "triggerEnter", ...
        std::string other; // the other collider's object
        Collision collision;
    };
    // In order of arrival and not cleared between phases of a test, so counts are running totals:
    // a second entry is checked as 2, not 1.
    std::vector<Event> events;

    // Compares whole strings, so "enter" does not count "triggerEnter". The bool adds 0 or 1.
    int count(const std::string& kind) const {
        int n = 0;
        for (const Event& e : events) n += e.kind == kind;
        return n;
    }
    // Points into events, so it may dangle once another event is pushed: finish reading it before
    // stepping again. Null if no such event came, which callers must rule out before using the
    // result.
    const Event* first(const std::string& kind) const {
        for (const Event& e : events)
            if (e.kind == kind) return &e;
        return nullptr;
    }
    // Both the name and the collision are copied into the event, so the name can still be read
    // after the other object has been destroyed. Pointers inside the collision do not have that
    // protection.
    void onContactEnter(const Collision& c) override { events.push_back({"enter", c.object->name(), c}); }
    void onContactStay(const Collision& c) override { events.push_back({"stay", c.object->name(), c}); }
    void onContactExit(const Collision& c) override { events.push_back({"exit", c.object->name(), c}); }
    // Trigger calls carry a collider and no contact data, so the collision of these events stays
    // default-made.
    void onTriggerEnter(Collider& o) override { events.push_back({"triggerEnter", o.object().name(), {}}); }
    void onTriggerStay(Collider& o) override { events.push_back({"triggerStay", o.object().name(), {}}); }
    void onTriggerExit(Collider& o) override { events.push_back({"triggerExit", o.object().name(), {}}); }
};

// Destroys whatever enters its trigger or touches it.
class Destroyer : public Component {
    PLATFORM_COMPONENT(Destroyer)
public:
    // Destroys at once, while the world is still handing out events, which is what the test using
    // this class is about.
    void onTriggerEnter(Collider& other) override { Runtime::current().destroyImmediate(&other.object()); }
    void onContactEnter(const Collision& c) override { Runtime::current().destroyImmediate(c.object); }
};

// Fixture for scenes made of unit boxes around a ground whose top is at y = 0. Tests place objects
// with the helpers, step, then compare poses, events or query results with values worked out by
// hand.
class PhysicsTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        runtime->time().fixedDeltaTime = 0.02f;
    }
    // The slab is 1 m thick and centred at -0.5, which puts its top at y = 0. Heights in the tests
    // then read directly as distance above ground, and a resting unit box has its centre at 0.5.
    Object* ground(float half = 20.0f) {
        Object* g = runtime->createObject("Ground");
        g->setPosition(Vec3(0, -0.5f, 0));
        g->addComponent<BoxCollider>()->size = Vec3(half * 2, 1, half * 2);
        return g;
    }
    // Static simply because it gets no Rigidbody; box() builds on this and adds one.
    Object* staticBox(const std::string& name, const Vec3& position, const Vec3& size = Vec3(1, 1, 1)) {
        Object* o = runtime->createObject(name);
        o->setPosition(position);
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }
    Object* box(const std::string& name, const Vec3& position, float mass = 1.0f, const Vec3& size = Vec3(1, 1, 1)) {
        Object* o = staticBox(name, position, size);
        o->addComponent<Rigidbody>()->setMass(mass);
        return o;
    }
    // Rounds to whole frames of one fixed step: 0.9 s becomes 45 frames, and 0.02 s exactly one.
    void seconds(float s) { frames(static_cast<int>(s / 0.02f + 0.5f), 0.02f); }
    // Looked up at every call and not stored, because several tests replace the runtime or the
    // scene and a kept reference would point at the old world.
    PhysicsWorld& world() { return PhysicsWorld::active(); }
};

// ---- bodies ---------------------------------------------------------------------

TEST_F(PhysicsTest, DroppedBodiesComeToRestOnTheGround) {
    ground();
    Object* b = box("Box", Vec3(0, 3, 0));
    Object* s = runtime->createObject("Ball");
    s->setPosition(Vec3(4, 2, 0));
    s->addComponent<SphereCollider>()->radius = 0.5f;
    s->addComponent<Rigidbody>();
    // The box falls 2.5 m, about 0.71 s, and the ball 1.5 m, so most of the 3 s is left for
    // settling before speed and tilt are measured.
    seconds(3);
    EXPECT_NEAR(b->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(s->position().y, 0.5f, 0.02f);
    EXPECT_LT(b->getComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
    EXPECT_LT(Quat::angle(b->rotation(), Quat::identity()), 1.0f);
}

// The pose version tells the renderer and the pose push what moved: a
// physics write must move it for the body and what rides on it, and a body
// at rest must leave it alone.
TEST_F(PhysicsTest, PhysicsWritesMoveThePoseVersionOfTheBodyAndWhatItCarries) {
    ground();
    Object* b = box("Box", Vec3(0, 3, 0));
    // The lamp has no physics component. Its pose version can move only because the body it hangs
    // from was moved by the simulation.
    Object* lamp = runtime->activeScene().createObject("Lamp", b);
    lamp->setLocalPosition(Vec3(0, 1, 0));
    seconds(0.1f);
    uint64_t seen = lamp->poseVersion();
    const float height = lamp->position().y;
    seconds(0.1f);
    // Only the fact of a change is checked, not its size: versions are compared for being
    // different, with no rule on how far they advance.
    EXPECT_NE(lamp->poseVersion(), seen);
    EXPECT_LT(lamp->position().y, height - 0.01f);
    seconds(4);
    // An assertion, because the equality below would say nothing about resting bodies if this one
    // were still awake.
    ASSERT_TRUE(b->getComponent<Rigidbody>()->isSleeping());
    seen = lamp->poseVersion();
    seconds(0.5f);
    EXPECT_EQ(lamp->poseVersion(), seen);
}

TEST_F(PhysicsTest, AWheelMovedToAnotherCarBelongsToItFromTheNextStep) {
    ground();
    Object* a = box("A", Vec3(0, 1, 0), 100.0f);
    Object* b = box("B", Vec3(5, 1, 0), 100.0f);
    Object* w = runtime->activeScene().createObject("Wheel", a);
    w->setLocalPosition(Vec3(0, -0.4f, 0));
    auto* wheel = w->addComponent<WheelCollider>();
    seconds(0.1f);
    // Settles the starting owner, so the later check proves a change and not a value that was
    // there from the start.
    ASSERT_EQ(wheel->attachedRigidbody(), a->getComponent<Rigidbody>());
    w->setParent(b, false);
    seconds(0.1f);
    // The wheel component was neither re-added nor told about its new parent; the owner has to
    // follow from the hierarchy alone.
    EXPECT_EQ(wheel->attachedRigidbody(), b->getComponent<Rigidbody>());
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expected; // m/s after one 0.02 s step, push 10 on a 2 kg body
    };
    world().setGravity(Vec3::zero());
    // Worked out for push 10, mass 2 and step 0.02: Force 10 / 2 × 0.02 = 0.1, Acceleration 10 ×
    // 0.02 = 0.2, Impulse 10 / 2 = 5, VelocityChange 10. Mass matters in the first and third, the
    // step length in the first two.
    for (const Case c : {Case{ForceMode::Force, 0.1f}, Case{ForceMode::Acceleration, 0.2f}, Case{ForceMode::Impulse, 5.0f},
                         Case{ForceMode::VelocityChange, 10.0f}}) {
        Object* o = box("Body", Vec3(0, 10, 0), 2.0f);
        auto* rb = o->getComponent<Rigidbody>();
        seconds(0.02f);
        rb->addForce(Vec3(10, 0, 0), c.mode);
        seconds(0.02f);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
        // Removed before the next case, whose body is created at the same spot and would overlap
        // this one.
        runtime->destroyImmediate(o);
    }
}

TEST_F(PhysicsTest, ExplosionPushesAwayWithLinearFalloffAndLift) {
    world().setGravity(Vec3::zero());
    struct Case {
        Vec3 at;        // body centre, blast at the origin with radius 4
        float upwards;  // m
        float expected; // speed (m/s) after a 10 N·s blast on a 1 kg body
    };
    // Strength falls as 1 - distance / 4, measured to the body's centre: at 1 m 10 × 0.75 = 7.5,
    // at 3 m 2.5, at 4 m and beyond nothing. The lifted body is 2 m from the true blast point and
    // gets 5; measured from the lowered point, 2.83 m away, it would get about 2.9.
    for (const Case c : {Case{Vec3(1, 0, 0), 0.0f, 7.5f}, Case{Vec3(3, 0, 0), 0.0f, 2.5f}, Case{Vec3(4, 0, 0), 0.0f, 0.0f},
                         Case{Vec3(6, 0, 0), 0.0f, 0.0f}, Case{Vec3(0, 0, 2), 2.0f, 5.0f}}) {
        Object* o = box("Body", c.at, 1.0f, Vec3(0.2f, 0.2f, 0.2f));
        auto* rb = o->getComponent<Rigidbody>();
        seconds(0.02f);
        rb->addExplosionForce(10.0f, Vec3::zero(), 4.0f, c.upwards, ForceMode::Impulse);
        seconds(0.02f);
        const Vec3 v = rb->velocity();
        EXPECT_NEAR(v.magnitude(), c.expected, 1e-3f) << c.at.x << " " << c.at.z;
        // A body that got no push has no direction to compare.
        if (c.expected > 0.0f) {
            // Away from the blast point lowered by the lift: along +x, or up and out for the lifted case.
            const Vec3 from = c.at - Vec3(0, -c.upwards, 0);
            // The dot product of two unit vectors is the cosine of their angle, so 0.999 allows
            // about 2.6°. For the lifted case from is (0, 2, 2), 45° upwards.
            EXPECT_GT(Vec3::dot(v.normalized(), from.normalized()), 0.999f);
        }
        runtime->destroyImmediate(o);
    }
    // With radius 0 the full 10 arrives even at 100 m, so the falloff must not divide by the
    // radius in that case.
    EXPECT_FLOAT_EQ(Rigidbody::ExplosionFalloff(10.0f, 100.0f, 0.0f), 10.0f); // no radius: no falloff
}

TEST_F(PhysicsTest, ForceAtAPointSpinsTheBodyAndPointVelocityFollows) {
    world().setGravity(Vec3::zero());
    Object* o = box("Body", Vec3(0, 10, 0), 1.0f);
    auto* rb = o->getComponent<Rigidbody>();
    seconds(0.02f);
    // An impulse shows in the velocities right away; the checks below read them without another
    // step.
    rb->addForceAtPosition(Vec3(0, 0, 1), Vec3(0.5f, 10, 0), ForceMode::Impulse);
    // Impulse 1 N·s at 0.5 m: v = 1 m/s, ω = r × J / I with I = 1/6 kg·m².
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-4f);
    // Only the size is compared here. The sign is settled by the point velocity below, which would
    // drop to -0.5 if the spin went the other way.
    EXPECT_NEAR(std::fabs(rb->angularVelocity().y), 0.5f * 6.0f, 0.05f);
    const Vec3 p(0.5f, 10, 0);
    const Vec3 expected = rb->velocity() + Vec3::cross(rb->angularVelocity(), p - rb->worldCenterOfMass());
    EXPECT_TRUE(Vec3::approximately(rb->getPointVelocity(p), expected));
    // The body moves at 1 m/s and the spin adds 3 rad/s × 0.5 m = 1.5, so the struck point moves
    // at 2.5 m/s.
    EXPECT_NEAR(rb->getPointVelocity(p).z, 1.0f + 0.5f * 3.0f, 0.05f);
}

TEST_F(PhysicsTest, MassPropertiesComeFromTheColliders) {
    world().setGravity(Vec3::zero());
    Object* o = runtime->createObject("Body");
    auto* rb = o->addComponent<Rigidbody>();
    rb->setMass(6.0f);
    o->addComponent<BoxCollider>()->size = Vec3(1, 2, 3);
    // One step lets the body take in the collider, which was added after the mass was set.
    seconds(0.02f);
    // Solid box: I = m/12 (b² + c², a² + c², a² + b²).
    const Vec3 i = rb->inertiaTensor();
    // For 6 kg and sides 1, 2, 3: 0.5 × (4 + 9) = 6.5, 0.5 × (1 + 9) = 5 and 0.5 × (1 + 4) = 2.5.
    // Three different values would expose swapped axes.
    EXPECT_NEAR(i.x, 6.5f, 0.01f);
    EXPECT_NEAR(i.y, 5.0f, 0.01f);
    EXPECT_NEAR(i.z, 2.5f, 0.01f);
    EXPECT_TRUE(Vec3::approximately(rb->centerOfMass(), Vec3::zero()));

    // A second box of 1/6 the volume at x = 2 moves the centroid to 2/7.
    Object* child = runtime->activeScene().createObject("Child", o);
    child->setLocalPosition(Vec3(2, 0, 0));
    child->addComponent<BoxCollider>()->size = Vec3(1, 1, 1);
    seconds(0.02f);
    // Volumes 6 and 1 share the mass, so the centre lies at (6 × 0 + 1 × 2) / 7, about 0.286.
    EXPECT_NEAR(rb->centerOfMass().x, 2.0f / 7.0f, 1e-4f);
    // Moving the centre of mass must not drag the object along: its origin and the body's centre
    // are separate points.
    EXPECT_TRUE(Vec3::approximately(o->position(), Vec3::zero()));

    // An explicit centre replaces the one derived from the colliders until resetCenterOfMass
    // brings the derived value back, as the 2/7 below shows.
    rb->setCenterOfMass(Vec3(0, -1, 0));
    EXPECT_TRUE(Vec3::approximately(rb->centerOfMass(), Vec3(0, -1, 0)));
    EXPECT_TRUE(Vec3::approximately(rb->worldCenterOfMass(), Vec3(0, -1, 0)));
    rb->resetCenterOfMass();
    EXPECT_NEAR(rb->centerOfMass().x, 2.0f / 7.0f, 1e-4f);
}

TEST_F(PhysicsTest, PosesSetByGameCodeReachTheBodyAndStayInSync) {
    ground();
    Object* o = box("Box", Vec3(0, 0.5f, 0));
    auto* rb = o->getComponent<Rigidbody>();
    seconds(1);
    // Written to the object, not the body. The next step has to take the pose over before it
    // integrates, or it would write the old resting pose back.
    o->setPosition(Vec3(5, 3, 0));
    // Exactly one step, so x is still the written value while y has just begun to fall below 3.
    seconds(0.02f);
    EXPECT_NEAR(rb->position().x, 5.0f, 1e-4f);
    EXPECT_LT(rb->position().y, 3.0f); // falling from there
    seconds(2);
    EXPECT_NEAR(o->position().x, 5.0f, 0.01f);
    EXPECT_NEAR(o->position().y, 0.5f, 0.02f);

    // A static collider moved by game code is seen by queries after syncTransforms.
    Object* wall = staticBox("Wall", Vec3(0, 5, 10));
    seconds(0.02f);
    wall->setPosition(Vec3(0, 5, 20));
    world().syncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(world().raycast(Vec3(0, 5, 0), Vec3::forward(), hit));
    // The wall's near face is half a metre before its centre: 20 - 0.5 = 19.5. A world still
    // holding the old pose would answer 9.5.
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);

    // Teleporting updates body and object together; both are read back with no step in between.
    rb->teleport(Vec3(-3, 0.5f, 0), Quat::identity());
    EXPECT_TRUE(Vec3::approximately(o->position(), Vec3(-3, 0.5f, 0)));
    EXPECT_TRUE(Vec3::approximately(rb->position(), Vec3(-3, 0.5f, 0)));
}

TEST_F(PhysicsTest, ReparentingMovesCollidersBetweenBodies) {
    world().setGravity(Vec3::zero());
    Object* carrier = box("Carrier", Vec3(0, 5, 0));
    auto* rb = carrier->getComponent<Rigidbody>();
    Object* loose = staticBox("Loose", Vec3(0, 5, 3));
    seconds(0.1f);
    EXPECT_EQ(loose->getComponent<Collider>()->attachedRigidbody(), nullptr);
    // The world pose is kept by this call: the box stays at z = 3, which the centre of mass at 1.5
    // and the ray at z = 3 rely on.
    loose->setParent(carrier);
    seconds(0.02f);
    EXPECT_EQ(loose->getComponent<Collider>()->attachedRigidbody(), rb);
    EXPECT_NEAR(rb->centerOfMass().z, 1.5f, 1e-3f); // two equal boxes
    rb->setVelocity(Vec3(1, 0, 0));
    seconds(1);
    EXPECT_NEAR(loose->position().x, 1.0f, 0.02f); // carried along
    RaycastHit hit;
    ASSERT_TRUE(world().raycast(Vec3(loose->position().x, 10, 3), Vec3::down(), hit));
    // A hit names the object holding the collider, while its rigidbody is the one that owns the
    // collider, here on the parent.
    EXPECT_EQ(hit.object(), loose);
    EXPECT_EQ(hit.rigidbody, rb);
    loose->setParent(nullptr);
    seconds(0.02f);
    EXPECT_EQ(loose->getComponent<Collider>()->attachedRigidbody(), nullptr);
    // With the child detached, the carrier's own box is all that is left and the centre returns to
    // its middle.
    EXPECT_NEAR(rb->centerOfMass().z, 0.0f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsMoveTargetsAndPushesDynamicBodies) {
    ground();
    Object* pusher = box("Pusher", Vec3(-2, 0.5f, 0), 1.0f);
    auto* k = pusher->getComponent<Rigidbody>();
    k->setKinematic(true);
    Object* crate = box("Crate", Vec3(0, 0.5f, 0), 1.0f);
    seconds(0.5f);
    for (int i = 1; i <= 100; ++i) {
        // The targets are absolute, 0.04 m further each step, which is a push at 2 m/s. After 100
        // steps the pusher stands at -2 + 4 = 2.
        k->movePosition(Vec3(-2 + 0.04f * static_cast<float>(i), 0.5f, 0));
        seconds(0.02f);
    }
    EXPECT_NEAR(pusher->position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(pusher->position().y, 0.5f, 1e-4f); // no gravity on a kinematic body
    // The pusher's front ends at 2.5 and the crate is half a metre deep from its centre, so a
    // pushed crate should be near 3 or beyond; 2.5 leaves room for slack.
    EXPECT_GT(crate->position().x, 2.5f);
}

// A part held on a moving carrier (kinematic, its collider off) is carried
// for a while, then given its collider: it must be solid where it is now and
// keep up with the carrier, or, let go as a dynamic body, fall from there.
TEST_F(PhysicsTest, HeldPartIsSolidWhereItWasCarriedOnceItGetsItsCollider) {
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "let go" : "kept kinematic");
        // Each pass gets an empty scene, so the carrier, part and ground of the first pass cannot
        // be hit in the second.
        runtime->resetActiveScene("Held", 0);
        ground();
        Object* carrier = runtime->createObject("Carrier");
        carrier->setPosition(Vec3(0, 2, 0));
        Object* part = runtime->activeScene().createObject("Part", carrier);
        auto* collider = part->addComponent<BoxCollider>();
        // Switched off before the Rigidbody is added, so the body starts out without an active
        // collider.
        collider->setEnabled(false);
        auto* rb = part->addComponent<Rigidbody>();
        rb->setKinematic(true);
        // True only if the first thing below y = 10 at this x is the part. A ray that reaches the
        // ground instead counts as a miss.
        const auto hitsPartAt = [&](float x) {
            RaycastHit hit;
            return world().raycast(Vec3(x, 10, 0), Vec3::down(), hit) && hit.object() == part;
        };
        // 25 moves of 0.2 m take the carrier from 0 to 5. The part is moved by its parent alone,
        // with no call on its own body.
        for (int i = 1; i <= 25; ++i) {
            carrier->setPosition(Vec3(0.2f * static_cast<float>(i), 2, 0));
            seconds(0.02f);
        }
        ASSERT_NEAR(part->position().x, 5.0f, 1e-4f);
        EXPECT_FALSE(rb->isSleeping()); // it moves with the carrier
        EXPECT_FALSE(hitsPartAt(5.0f)); // no collider yet
        // No step follows before the rays in the kinematic case, so the collider has to appear at
        // x = 5 straight away and not at x = 0, where the body was created.
        collider->setEnabled(true);
        if (letGo) {
            rb->setKinematic(false);
            seconds(2);
            // The carrier covered 0.2 m per step, 10 m/s. A released body that took over that
            // speed would be metres further along; it must drop straight down.
            EXPECT_NEAR(part->position().x, 5.0f, 0.05f);
            EXPECT_NEAR(part->position().y, 0.5f, 0.05f); // fell onto the ground from where it was carried
            continue;
        }
        EXPECT_TRUE(hitsPartAt(5.0f));
        EXPECT_FALSE(hitsPartAt(0.0f));
        for (int i = 1; i <= 10; ++i) {
            carrier->setPosition(Vec3(5.0f + 0.2f * static_cast<float>(i), 2, 0));
            seconds(0.02f);
        }
        // After ten more moves the part stands at 7 and covers 6.5 to 7.5, so the ray at 5 has to
        // pass the spot it left.
        EXPECT_TRUE(hitsPartAt(7.0f)); // its bounds follow every move now
        EXPECT_FALSE(hitsPartAt(5.0f));
    }
}

TEST_F(PhysicsTest, RestingBodySleepsAndWakesOnForce) {
    ground();
    Object* o = box("Box", Vec3(0, 0.5f, 0));
    auto* rb = o->getComponent<Rigidbody>();
    seconds(3);
    EXPECT_TRUE(rb->isSleeping());
    rb->addForce(Vec3(0, 0, 50), ForceMode::Impulse);
    // Checked before any step: the push itself wakes the body. 50 N·s on 1 kg then moves it well
    // past half a metre within 0.1 s, friction included.
    EXPECT_FALSE(rb->isSleeping());
    seconds(0.1f);
    EXPECT_GT(o->position().z, 0.5f);
}

TEST_F(PhysicsTest, BodyKeptAcrossLoadsKeepsSimulating) {
    Object* o = box("Kept", Vec3(0, 10, 0));
    seconds(0.1f);
    // Has to come before the scene is replaced, so that the object survives and its pointer can
    // still be used below.
    runtime->keepAcrossLoads(*o);
    runtime->resetActiveScene("Next", 1);
    const float y = o->position().y;
    seconds(0.5f);
    // It must really be simulated in the new scene's world. Half a second of fall is at least 1.2
    // m, so a body left behind without a world would stand out.
    EXPECT_LT(o->position().y, y - 0.5f);
}

// ---- queries ---------------------------------------------------------------------

class QueryTest : public PhysicsTest {
protected:
    // Runs the base set-up first, then lines up the targets. Seen from the origin their near faces
    // are at x = 1.5, 3.5, 5.5 and 8.5, the distances the query tests expect.
    void SetUp() override {
        PhysicsTest::SetUp();
        // Along +x from the origin: a trigger, a box on layer 2, a plain box, a ball.
        trigger = staticBox("Trigger", Vec3(2, 0, 0));
        trigger->getComponent<BoxCollider>()->setTrigger(true);
        hidden = staticBox("Hidden", Vec3(4, 0, 0));
        // This layer is left out of the default raycast mask, so the box is found only by queries
        // that ask for its layer.
        hidden->setLayer(Layers::kIgnoreRaycast);
        plain = staticBox("Plain", Vec3(6, 0, 0));
        ball = runtime->createObject("Ball");
        ball->setPosition(Vec3(9, 0, 0));
        ball->addComponent<SphereCollider>()->radius = 0.5f;
    }
    // Plain pointers to objects created through the runtime; they are null until SetUp has run.
    Object *trigger = nullptr, *hidden = nullptr, *plain = nullptr, *ball = nullptr;
};

TEST_F(QueryTest, RaycastReturnsTheNearestHitAllowedByMaskAndTriggerChoice) {
    struct Case {
        const char* what;
        uint32_t mask;
        TriggerInteraction triggers;
        float maxDistance;
        const char* expected; // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {"default", Layers::kDefaultRaycastMask, TriggerInteraction::Ignore, math::INF, "Plain", 5.5f},
        {"hitting triggers", Layers::kDefaultRaycastMask, TriggerInteraction::Collide, math::INF, "Trigger", 1.5f},
        {"global setting hits triggers", Layers::kDefaultRaycastMask, TriggerInteraction::UseGlobal, math::INF, "Trigger", 1.5f},
        {"all layers", Layers::kAllLayers, TriggerInteraction::Ignore, math::INF, "Hidden", 3.5f},
        {"only layer 2", Layers::maskOf(2), TriggerInteraction::Ignore, math::INF, "Hidden", 3.5f},
        {"too short", Layers::kDefaultRaycastMask, TriggerInteraction::Ignore, 5.0f, nullptr, 0},
        {"no layer", 0u, TriggerInteraction::Collide, math::INF, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        // The direction is deliberately 3 long. Distances must still come back in metres, 5.5 for
        // the plain box; counted in direction lengths it would be about 1.83.
        const bool found = world().raycast(Vec3(0, 0, 0), Vec3(3, 0, 0), hit, c.maxDistance, c.mask, c.triggers);
        // An assertion, so the hit is read only when the case expects one. The "too short" ray of
        // 5 m ends half a metre before the plain box.
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.object()->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_TRUE(Vec3::approximately(hit.point, Vec3(c.distance, 0, 0)));
        EXPECT_TRUE(Vec3::approximately(hit.normal, Vec3(-1, 0, 0)));
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
}

TEST_F(QueryTest, RaycastAllIsSortedAndHasOneHitPerCollider) {
    // From x = 12 going left, the ball's surface at 9.5 is 2.5 away and the box face at 6.5 is 5.5
    // away. The default arguments leave out both the trigger and the box on layer 2.
    auto hits = world().raycastAll(Vec3(12, 0, 0), Vec3::left());
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].object()->name(), "Ball");
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
    EXPECT_EQ(hits[1].object()->name(), "Plain");
    EXPECT_NEAR(hits[1].distance, 5.5f, 1e-4f);
    auto withTriggers = world().raycastAll(Vec3(12, 0, 0), Vec3::left(), math::INF, Layers::kAllLayers, TriggerInteraction::Collide);
    // With every layer and triggers allowed, the hidden box and the trigger join in. The trigger
    // is farthest from this side, so it has to come last.
    ASSERT_EQ(withTriggers.size(), 4u);
    EXPECT_EQ(withTriggers[3].object()->name(), "Trigger");
}

TEST_F(QueryTest, RaysHitTheRightChildOfACompoundBody) {
    Object* car = runtime->createObject("Body");
    car->setPosition(Vec3(0, 5, 0));
    // The parent has a body but no collider, so every hit has to come from one of the two child
    // boxes at x = -2 and x = 2.
    car->addComponent<Rigidbody>()->setKinematic(true);
    for (float x : {-2.0f, 2.0f}) {
        Object* part = runtime->activeScene().createObject(x < 0 ? "Left" : "Right", car);
        part->setLocalPosition(Vec3(x, 0, 0));
        part->addComponent<BoxCollider>();
    }
    RaycastHit hit;
    ASSERT_TRUE(world().raycast(Vec3(-10, 5, 0), Vec3::right(), hit));
    EXPECT_EQ(hit.object()->name(), "Left");
    EXPECT_EQ(hit.rigidbody, car->getComponent<Rigidbody>());
    ASSERT_TRUE(world().raycast(Vec3(10, 5, 0), Vec3::left(), hit));
    EXPECT_EQ(hit.object()->name(), "Right");
    // The right box ends at 2.5, so the ray from x = 10 travels 7.5. At y = 5 it passes above the
    // row of targets from the set-up.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
}

TEST_F(QueryTest, SphereCastsAndOverlaps) {
    RaycastHit hit;
    ASSERT_TRUE(world().sphereCast(Vec3(0, 0, 0), 0.5f, Vec3::right(), hit));
    EXPECT_EQ(hit.object()->name(), "Plain");
    // The distance is how far the sphere's centre travels: its surface leads by 0.5, so it touches
    // the face at 5.5 when the centre is at 5.0. The contact point itself is on the face.
    EXPECT_NEAR(hit.distance, 5.0f, 0.01f);
    EXPECT_NEAR(hit.point.x, 5.5f, 0.01f);
    auto all = world().sphereCastAll(Vec3(0, 0, 0), 0.5f, Vec3::right(), 20.0f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].object()->name(), "Ball");

    // Sorts the names, so that the comparisons do not depend on the order in which overlaps are
    // reported.
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->object().name());
        std::sort(out.begin(), out.end());
        return out;
    };
    // The sphere spans x = 3.8 to 6.2 and so reaches the hidden box as well, which ends at 4.5,
    // but the default mask leaves that one out.
    EXPECT_EQ(names(world().overlapSphere(Vec3(5, 0, 0), 1.2f)), (std::vector<std::string>{"Plain"}));
    EXPECT_EQ(names(world().overlapSphere(Vec3(3, 0, 0), 1.2f, Layers::kAllLayers, TriggerInteraction::Collide)),
              (std::vector<std::string>{"Hidden", "Trigger"}));
    // The box size is given as half extents: 7.5 ± 1.2 spans 6.3 to 8.7, just into the plain box
    // ending at 6.5 and the ball starting at 8.5.
    EXPECT_EQ(names(world().overlapBox(Vec3(7.5f, 0, 0), Vec3(1.2f, 0.2f, 0.2f))), (std::vector<std::string>{"Ball", "Plain"}));
    // Turned 90° the long box no longer reaches either.
    EXPECT_TRUE(world().overlapBox(Vec3(7.5f, 0, 0), Vec3(1.2f, 0.2f, 0.2f), Quat::euler(0, 90, 0)).empty());
    // The two radii add up to 0.9: centres 0.8 apart overlap, centres 1.2 apart do not.
    EXPECT_TRUE(world().checkSphere(Vec3(9, 0.8f, 0), 0.4f));
    EXPECT_FALSE(world().checkSphere(Vec3(9, 1.2f, 0), 0.4f));
    EXPECT_FALSE(world().checkSphere(Vec3(4, 0, 0), 0.2f)); // layer 2 only
}

TEST_F(QueryTest, ColliderGeometry) {
    auto* b = plain->getComponent<BoxCollider>();
    // No step or sync follows: the geometry calls below have to work from the object's current
    // pose.
    plain->setRotation(Quat::euler(0, 45, 0));
    const Bounds bounds = b->bounds();
    // Turned by 45°, a half side of 0.5 reaches 0.5 × (cos 45° + sin 45°), about 0.707, along x.
    // The height is unaffected.
    EXPECT_NEAR(bounds.extents.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(bounds.extents.y, 0.5f, 1e-4f);
    EXPECT_TRUE(Vec3::approximately(b->closestPoint(Vec3(6, 0, 0)), Vec3(6, 0, 0))); // inside
    EXPECT_NEAR(Vec3::distance(b->closestPoint(Vec3(6, 5, 0)), Vec3(6, 0.5f, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(b->closestPoint(Vec3(10, 0, 0)).x, 6.0f + std::sqrt(0.5f), 1e-4f); // the corner
    // Here the bounds give the same answer as the shape, because the turned box touches its bounds
    // with that corner.
    EXPECT_TRUE(Vec3::approximately(b->closestPointOnBounds(Vec3(10, 0, 0)), Vec3(6.0f + std::sqrt(0.5f), 0, 0)));

    auto* s = ball->getComponent<SphereCollider>();
    EXPECT_TRUE(Vec3::approximately(s->closestPoint(Vec3(9, 3, 0)), Vec3(9, 0.5f, 0)));

    Object* cap = runtime->createObject("Capsule");
    auto* c = cap->addComponent<CapsuleCollider>();
    // Puts the capsule's long axis along z. The results below fit the default size: the side is
    // 0.5 from the axis and the tip 1 from the centre.
    c->direction = 2;
    EXPECT_TRUE(Vec3::approximately(c->closestPoint(Vec3(0, 3, 0.25f)), Vec3(0, 0.5f, 0.25f)));
    EXPECT_TRUE(Vec3::approximately(c->closestPoint(Vec3(0, 0, 5)), Vec3(0, 0, 1)));

    Object* hull = runtime->createObject("Hull");
    hull->setPosition(Vec3(0, 0, 20));
    auto* m = hull->addComponent<MeshCollider>();
    m->convex = true;
    // The eight corners of a 2 m cube, with no triangles given: a convex mesh gets its shape from
    // the points alone.
    m->vertices = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    EXPECT_TRUE(Vec3::approximately(m->closestPoint(Vec3(0, 4, 20)), Vec3(0, 1, 20)));
    // A point inside the hull comes back unchanged, the same rule as for the box above.
    EXPECT_TRUE(Vec3::approximately(m->closestPoint(Vec3(0.5f, 0, 20)), Vec3(0.5f, 0, 20)));
}

TEST_F(PhysicsTest, TerrainHeightsAndSplatWeights) {
    Object* t = runtime->createObject("Terrain");
    // The position is the terrain's corner, not its middle: with a size of 10 it covers -5 to 5 in
    // x and z, which puts the centre sample at the origin.
    t->setPosition(Vec3(-5, 0, -5));
    auto* terrain = t->addComponent<TerrainCollider>();
    terrain->resolution = 3;
    terrain->size = Vec3(10, 2, 10);
    // Three rows of three samples, 5 m apart, as fractions of the 2 m height. The pattern is not
    // symmetric, so swapping rows and columns would show up in the checks.
    terrain->heights = {0, 0, 0, 0, 0.5f, 1, 0, 0, 1};
    terrain->alphamapWidth = 2;
    terrain->alphamapHeight = 2;
    terrain->alphamapLayers = 2;
    terrain->alphamaps = {1, 0, 0, 1, 0.25f, 0.75f, 0, 1}; // [row][column][layer]
    ASSERT_TRUE(terrain->hasData());
    // The row comes first, then the column, then the layer: row 1, column 0 holds 0.25 and 0.75. A
    // swapped reading would give 1.
    EXPECT_FLOAT_EQ(terrain->splatWeight(1, 0, 1), 0.75f);
    EXPECT_FLOAT_EQ(terrain->splatWeight(0, 1, 1), 1.0f);
    // Row 2 does not exist in a 2 × 2 map; the answer is weight 0, not a read past the data.
    EXPECT_FLOAT_EQ(terrain->splatWeight(2, 0, 0), 0.0f); // outside
    EXPECT_TRUE(Vec3::approximately(terrain->terrainPosition(), Vec3(-5, 0, -5)));

    RaycastHit hit;
    ASSERT_TRUE(world().raycast(Vec3(0, 10, 0), Vec3::down(), hit));
    EXPECT_EQ(hit.collider, terrain);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f); // centre sample 0.5 x 2 m
    EXPECT_NEAR(terrain->sampleHeight(0, 0), 1.0f, 1e-4f);
    // Column = x, row = z: the far corner (x = +5, z = +5) is the highest sample.
    ASSERT_TRUE(world().raycast(Vec3(4.9f, 10, 4.9f), Vec3::down(), hit));
    // The collision surface and the height lookup are separate ways to the same ground, and must
    // agree to within 2 cm near the corner.
    EXPECT_NEAR(hit.point.y, terrain->sampleHeight(4.9f, 4.9f), 0.02f);
    EXPECT_GT(hit.point.y, 1.9f);

    // The box's innermost corner lies 2.25 m into the first 5 m cell each way, still within the
    // triangle of its three zero samples, so it rests flat at half its size, 0.25.
    Object* b = box("Box", Vec3(-3, 3, -3), 1.0f, Vec3(0.5f, 0.5f, 0.5f));
    seconds(2);
    EXPECT_NEAR(b->position().y, 0.25f, 0.03f); // flat corner of the terrain
}

// ---- contacts and triggers -------------------------------------------------------

TEST_F(PhysicsTest, TriggerEnterAndExitArriveOncePerColliderPair) {
    ground();
    Object* zone = staticBox("Zone", Vec3(0, 3, 0), Vec3(3, 1, 3));
    zone->getComponent<BoxCollider>()->setTrigger(true);
    auto* zoneEar = zone->addComponent<Listener>();
    Object* ball = runtime->createObject("Ball");
    ball->setPosition(Vec3(0, 6, 0));
    ball->addComponent<SphereCollider>()->radius = 0.3f;
    ball->addComponent<Rigidbody>();
    auto* ballEar = ball->addComponent<Listener>();
    // Enough time to fall through the zone, which spans y = 2.5 to 3.5, and to land on the ground
    // below it.
    seconds(2);
    EXPECT_EQ(zoneEar->count("triggerEnter"), 1);
    EXPECT_EQ(zoneEar->count("triggerExit"), 1);
    EXPECT_GE(zoneEar->count("triggerStay"), 1);
    EXPECT_EQ(zoneEar->first("triggerEnter")->other, "Ball");
    EXPECT_EQ(ballEar->count("triggerEnter"), 1);
    EXPECT_EQ(ballEar->count("triggerExit"), 1);
    EXPECT_EQ(ballEar->first("triggerEnter")->other, "Zone");
    // The ball never touched the trigger as a solid.
    EXPECT_EQ(ballEar->first("enter")->other, "Ground");
    EXPECT_EQ(zoneEar->count("enter"), 0);
}

TEST_F(PhysicsTest, TriggerExitArrivesWhenTheColliderInsideIsDisabledOrDestroyed) {
    ground();
    Object* zone = staticBox("Zone", Vec3(0, 1, 0), Vec3(4, 2, 4));
    zone->getComponent<BoxCollider>()->setTrigger(true);
    auto* ear = zone->addComponent<Listener>();
    Object* crate = box("Crate", Vec3(0, 0.5f, 0));
    seconds(0.5f);
    ASSERT_EQ(ear->count("triggerEnter"), 1);

    // The exit is sent from within this call. Leaving it to the next step would keep a listener
    // believing that the crate is still inside.
    crate->getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_EQ(ear->count("triggerExit"), 1); // at once, not at the next step
    seconds(0.2f);
    // The following steps must not report the same exit again.
    EXPECT_EQ(ear->count("triggerExit"), 1);
    crate->getComponent<BoxCollider>()->setEnabled(true);
    seconds(0.1f);
    // Counted as a fresh entry even though the crate never moved: switching the collider back on
    // starts a new overlap.
    EXPECT_EQ(ear->count("triggerEnter"), 2);

    crate->setActive(false);
    // Deactivating the whole object acts like disabling its collider, again at once.
    EXPECT_EQ(ear->count("triggerExit"), 2);
    crate->setActive(true);
    seconds(0.1f);
    ASSERT_EQ(ear->count("triggerEnter"), 3);

    runtime->destroyImmediate(crate);
    // Destruction sends the exit too, during the call; the last check makes sure that later steps
    // add nothing for the vanished crate.
    EXPECT_EQ(ear->count("triggerExit"), 3);
    seconds(0.2f);
    EXPECT_EQ(ear->count("triggerExit"), 3);
}

TEST_F(PhysicsTest, HandlersMayDestroyWhatTheyTouch) {
    ground()->addComponent<Destroyer>();
    Object* zone = staticBox("Zone", Vec3(10, 3, 0), Vec3(3, 1, 3));
    zone->getComponent<BoxCollider>()->setTrigger(true);
    auto* zoneEar = zone->addComponent<Listener>(); // hears the entry before the destroyer acts
    zone->addComponent<Destroyer>();
    // Held through Ref because these objects are destroyed in the middle of a step; a raw pointer
    // could not be asked whether its object is gone.
    Ref<Object> falling = box("Falling", Vec3(0, 2, 0));
    Ref<Object> diving = box("Diving", Vec3(10, 5, 0));
    // Gives the diver a listener of its own, so the same overlap concerns a listener that is
    // destroyed along with its object. It is not read after the step.
    auto* divingEar = diving->addComponent<Listener>();
    (void)divingEar;
    seconds(2);
    EXPECT_TRUE(falling.missing());
    EXPECT_TRUE(diving.missing());
    // The zone heard the diver enter, then leave as it was destroyed; nothing
    // is sent about it afterwards.
    EXPECT_EQ(zoneEar->count("triggerEnter"), 1);
    EXPECT_EQ(zoneEar->count("triggerExit"), 1);
    seconds(0.5f);
    // The diver is gone from the moment it enters, so no stay may be reported.
    EXPECT_EQ(zoneEar->count("triggerStay"), 0);
}

TEST_F(PhysicsTest, TriggersRidingOnBodiesMeetEachOther) {
    // Two bodies drifting together in zero gravity, each with a trigger child.
    world().setGravity(Vec3::zero());
    Object* a = box("A", Vec3(-3, 5, 0));
    Object* b = box("B", Vec3(3, 5, 0));
    for (Object* o : {a, b}) {
        Object* hitch = runtime->activeScene().createObject(o->name() + "Hitch", o);
        // Puts the triggers at x = -1 and x = 1, between the bodies, so they meet long before the
        // solid boxes do.
        hitch->setLocalPosition(Vec3(o == a ? 2.0f : -2.0f, 0, 0));
        hitch->addComponent<BoxCollider>()->setTrigger(true);
        hitch->getComponent<BoxCollider>()->size = Vec3(0.5f, 0.5f, 0.5f);
    }
    // Listens on the body's object, not on the trigger's child object: trigger events of a child
    // have to reach the body carrying it.
    auto* ear = a->addComponent<Listener>();
    seconds(0.02f);
    a->getComponent<Rigidbody>()->setVelocity(Vec3(1, 0, 0));
    b->getComponent<Rigidbody>()->setVelocity(Vec3(-1, 0, 0));
    seconds(0.5f);
    // Closing at 2 m/s, the hitches are still 1 m apart after half a second. Being 0.5 m wide,
    // they touch after about 0.75 s.
    EXPECT_EQ(ear->count("triggerEnter"), 0);
    seconds(0.5f); // the hitches, 2 m apart at first, now overlap
    ASSERT_EQ(ear->count("triggerEnter"), 1);
    EXPECT_EQ(ear->first("triggerEnter")->other, "BHitch");
    // The boxes started with 5 m between their faces and have closed only 2 m of it.
    EXPECT_EQ(ear->count("enter"), 0); // the bodies themselves have not touched yet
}

TEST_F(PhysicsTest, CollidersRidingOnAnInterpolatedBodyFollowItAndGameCodeMovesThem) {
    // A body gliding along +x in zero gravity, shown between steps (frames of
    // 0.03 s against steps of 0.02 s), with a solid child and a trigger child.
    world().setGravity(Vec3::zero());
    for (RigidbodyInterpolation mode :
         {RigidbodyInterpolation::None, RigidbodyInterpolation::Interpolate, RigidbodyInterpolation::Extrapolate}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Object* car = box("Car", Vec3(0, 5, 0));
        auto* rb = car->getComponent<Rigidbody>();
        // Set before the first step, and repeated for each mode: how the body is shown between
        // steps must not change where its child colliders are.
        rb->setInterpolation(mode);
        Object* bumper = runtime->activeScene().createObject("Bumper", car);
        bumper->setLocalPosition(Vec3(0, 0, 2));
        bumper->addComponent<BoxCollider>()->size = Vec3(0.5f, 0.5f, 0.5f);
        Object* hitch = runtime->activeScene().createObject("Hitch", car);
        hitch->setLocalPosition(Vec3(0, 0, -2));
        hitch->addComponent<BoxCollider>()->setTrigger(true);
        hitch->getComponent<BoxCollider>()->size = Vec3(0.5f, 0.5f, 0.5f);
        frames(1, 0.03f);
        rb->setVelocity(Vec3(2, 0, 0));
        // 0.6 s at 2 m/s is 1.2 m. At 0.03 s per frame, a frame covers one or two steps and often
        // ends between them.
        frames(20, 0.03f);

        // What a ray from above finds at a point of the car's body frame.
        const auto hitAt = [&](const Vec3& local) -> std::string {
            world().syncTransforms(); // the step poses, as queries in a step see them
            const Vec3 above = car->transformPoint(local) + Vec3(0, 3, 0);
            RaycastHit hit;
            // The ray starts 3 m above the point and the children's tops are 2.75 m down, so 2.9 m
            // reaches them and stops before going deeper. All layers and triggers are included so
            // that the hitch can be found.
            if (!world().raycast(above, Vec3::down(), hit, 2.9f, ~0u, TriggerInteraction::Collide)) return "";
            return hit.object()->name();
        };
        EXPECT_GT(car->position().x, 1.0f);
        EXPECT_EQ(hitAt(Vec3(0, 0, 2)), "Bumper");
        EXPECT_EQ(hitAt(Vec3(0, 0, -2)), "Hitch");

        // Moved by game code between steps, while the body shows a blended pose.
        frames(1, 0.03f);
        // Writes a new offset under a parent whose displayed pose may lag or lead the physics
        // pose. Mixing the two would put the collider in the wrong place relative to the body.
        bumper->setLocalPosition(Vec3(0, 0, 3));
        hitch->setLocalPosition(Vec3(0, 0, -3));
        frames(3, 0.03f);
        EXPECT_EQ(hitAt(Vec3(0, 0, 3)), "Bumper");
        EXPECT_EQ(hitAt(Vec3(0, 0, -3)), "Hitch");
        // The bumper now spans z = 2.75 to 3.25, so its former place must be empty: the collider
        // moved and was not duplicated.
        EXPECT_EQ(hitAt(Vec3(0, 0, 2)), "");
        // The next mode starts its car at the same position, so this one has to be gone first.
        runtime->destroyImmediate(car);
    }
}

TEST_F(PhysicsTest, TurningAColliderIntoATriggerEndsItsContacts) {
    ground();
    Object* b = box("Box", Vec3(0, 0.5f, 0));
    auto* ear = b->addComponent<Listener>();
    seconds(0.5f);
    ASSERT_EQ(ear->count("enter"), 1);
    // Changed while the box is resting on the ground, so the contact in progress has to be ended
    // and an overlap begun in its place.
    b->getComponent<Collider>()->setTrigger(true);
    seconds(0.1f);
    EXPECT_EQ(ear->count("exit"), 1);
    // Now a trigger riding on a body: it overlaps the ground instead, and falls through it.
    ASSERT_EQ(ear->count("triggerEnter"), 1);
    EXPECT_EQ(ear->first("triggerEnter")->other, "Ground");
    seconds(0.5f);
    // Nothing holds the body up any more: in about 0.6 s it falls well over a metre.
    EXPECT_LT(b->position().y, -0.5f);
}

TEST_F(PhysicsTest, ANestedBodyOwnsTheCollidersBelowIt) {
    Object* root = box("Root", Vec3(0, 5, 0));
    root->getComponent<Rigidbody>()->setKinematic(true);
    Object* part = runtime->activeScene().createObject("Part", root);
    part->setLocalPosition(Vec3(2, 0, 0));
    // This body has no collider of its own and gets its shape from the piece below it.
    auto* partBody = part->addComponent<Rigidbody>();
    Object* piece = runtime->activeScene().createObject("Piece", part);
    auto* pieceCollider = piece->addComponent<SphereCollider>();
    seconds(0.5f);
    // The nearest body up the hierarchy owns a collider, so the piece goes to the part although
    // the root has a body as well.
    EXPECT_EQ(pieceCollider->attachedRigidbody(), partBody);
    EXPECT_EQ(root->getComponent<Collider>()->attachedRigidbody(), root->getComponent<Rigidbody>());
    EXPECT_NEAR(root->position().y, 5.0f, 1e-4f);
    EXPECT_LT(part->position().y, 4.0f); // falls on its own
    // Without its body the piece belongs to the root.
    partBody->setEnabled(false);
    // Ownership is asked for directly after the switch, without a step: a disabled body is skipped
    // in favour of the next one up.
    EXPECT_EQ(pieceCollider->attachedRigidbody(), root->getComponent<Rigidbody>());
}

TEST_F(PhysicsTest, HarderImpactGivesALargerContactImpulse) {
    // Runs one drop in a fresh runtime and returns the size of the first contact's impulse, with
    // the velocity and normal as outputs. The height is the gap below the box, hence the added
    // half side.
    auto impact = [&](float height, Vec3& relativeVelocity, Vec3& normal) {
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        ground();
        Object* b = box("Box", Vec3(0, 0.5f + height, 0), 10.0f);
        auto* ear = b->addComponent<Listener>();
        seconds(2);
        const Listener::Event* e = ear->first("enter");
        // With no contact the outputs stay as they were and the impulse is 0, which the check on
        // low then reports.
        if (!e) return 0.0f;
        relativeVelocity = e->collision.relativeVelocity;
        // A collision may come without contact points, so the first one is read only if it exists.
        normal = e->collision.contacts.empty() ? Vec3::zero() : e->collision.contacts[0].normal;
        return e->collision.impulse.magnitude();
    };
    Vec3 relLow, relHigh, nLow, nHigh;
    const float low = impact(0.5f, relLow, nLow);
    const float high = impact(4.0f, relHigh, nHigh);
    EXPECT_GT(low, 0.0f);
    // Speed grows with the root of the height: about 3.1 m/s from 0.5 m and 8.9 m/s from 4 m.
    // Twice the impulse is a loose bound below the ideal 2.8 times.
    EXPECT_GT(high, 2.0f * low); // sqrt(8) times the speed
    // Most of the 10 kg body's momentum goes in the first contact step.
    EXPECT_NEAR(high, 10.0f * std::sqrt(2.0f * 9.81f * 4.0f), 0.35f * 10.0f * std::sqrt(2.0f * 9.81f * 4.0f));
    // The relative velocity is the other side's minus one's own: 0 - (-8.9) = +8.9, pointing up
    // for the falling box.
    EXPECT_NEAR(relHigh.y, std::sqrt(2.0f * 9.81f * 4.0f), 0.5f); // the ground seen from the falling box
    EXPECT_NEAR(nHigh.y, 1.0f, 1e-3f);                            // pushes the box up
}

TEST_F(PhysicsTest, ContactsOfChildCollidersReachTheBodysObject) {
    ground();
    Object* root = runtime->createObject("Root");
    root->setPosition(Vec3(0, 2, 0));
    auto* rb = root->addComponent<Rigidbody>();
    auto* rootEar = root->addComponent<Listener>();
    Object* part = runtime->activeScene().createObject("Part", root);
    auto* partCollider = part->addComponent<BoxCollider>();
    auto* partEar = part->addComponent<Listener>();
    seconds(2);
    // Points into the listener's list, so everything about this event is checked before the steps
    // further down add more.
    const Listener::Event* e = rootEar->first("enter");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->other, "Ground");
    // The ground is a plain static collider, so there is no body to report.
    EXPECT_EQ(e->collision.rigidbody, nullptr);
    ASSERT_FALSE(e->collision.contacts.empty());
    // The body's object is told which of its child colliders was touched, even though it has no
    // collider of its own.
    EXPECT_EQ(e->collision.contacts[0].thisCollider, partCollider);
    EXPECT_EQ(e->collision.contacts[0].otherCollider, e->collision.collider);
    EXPECT_LE(e->collision.contacts[0].separation, 0.011f);
    // The child holding the collider hears the contact as well, once, besides the body's object.
    EXPECT_EQ(partEar->count("enter"), 1);
    EXPECT_EQ(partCollider->attachedRigidbody(), rb);

    // The ground's side sees the body and the opposite normal.
    auto* groundEar = runtime->findByName("Ground")->addComponent<Listener>();
    seconds(0.1f);
    // This listener joined while the contact was already going on, so the entry is past and a stay
    // is what it can expect.
    const Listener::Event* s = groundEar->first("stay");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->collision.rigidbody, rb);
    EXPECT_NEAR(s->collision.contacts[0].normal.y, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, LayerMatrixIgnoredPairsAndExcludedLayersLetBodiesPass) {
    struct Case {
        const char* what;
        int mode; // 0 none, 1 layer matrix, 2 ignore pair, 3 exclude layers
        bool fallsThrough;
    };
    for (const Case c : {Case{"collides", 0, false}, Case{"layers ignored", 1, true}, Case{"pair ignored", 2, true},
                         Case{"layer excluded", 3, true}}) {
        SCOPED_TRACE(c.what);
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        runtime->time().fixedDeltaTime = 0.02f;
        Object* g = ground();
        g->setLayer(9);
        Object* b = box("Box", Vec3(0, 0.6f, 0));
        b->setLayer(8);
        // The box lands before the rule changes, so each way of ignoring must also release a
        // contact that already exists.
        seconds(0.5f); // resting on the ground already
        if (c.mode == 1) world().ignoreLayerCollision(8, 9);
        if (c.mode == 2) world().ignoreCollision(*b->getComponent<Collider>(), *g->getComponent<Collider>());
        if (c.mode == 3) b->getComponent<Collider>()->excludeLayers = Layers::maskOf(9);
        seconds(1);
        // Within a second the box must either be through the ground and below -1 or still be lying
        // on it; mode 0 makes sure the others do not fall for a different reason.
        EXPECT_EQ(b->position().y < -1.0f, c.fallsThrough);
    }
    // The last case used excluded layers in a runtime of its own, so the layer matrix set for mode
    // 1 must not have carried over.
    EXPECT_FALSE(world().getIgnoreLayerCollision(8, 9));
    // The order of the two layers is swapped between setting and asking: the matrix is symmetric.
    world().ignoreLayerCollision(9, 8);
    EXPECT_TRUE(world().getIgnoreLayerCollision(8, 9));
}

TEST_F(PhysicsTest, SharedMaterialsCombineFrictionAndBounciness) {
    PhysicsMaterial ice, rubber;
    ice.dynamicFriction = 0.0f;
    rubber.bounciness = 1.0f;
    Object* g = ground();
    g->getComponent<Collider>()->setSharedMaterial(&ice);
    Object* slider = box("Slider", Vec3(-5, 0.5f, 0));
    slider->getComponent<Collider>()->setSharedMaterial(&ice);
    Object* rough = box("Rough", Vec3(5, 0.5f, 0));
    seconds(0.5f);
    slider->getComponent<Rigidbody>()->setVelocity(Vec3(0, 0, 5));
    rough->getComponent<Rigidbody>()->setVelocity(Vec3(0, 0, 5));
    seconds(1);
    // Ice on ice leaves no friction, so the speed stays at 5.
    EXPECT_NEAR(slider->getComponent<Rigidbody>()->velocity().z, 5.0f, 0.05f);
    // A mean friction of 0.3 takes 0.3 × 9.81, about 2.9 m/s, in one second, which leaves roughly
    // 2.
    EXPECT_LT(rough->getComponent<Rigidbody>()->velocity().z, 3.0f); // friction mean 0.3
    Object* ball = runtime->createObject("Ball");
    ball->setPosition(Vec3(0, 3, 10));
    ball->addComponent<SphereCollider>()->setSharedMaterial(&rubber);
    ball->addComponent<Rigidbody>();
    // The ball falls 2.5 m and lands at about 7 m/s after 0.71 s. It leaves at half of that and is
    // near 1 m when measured; without a bounce it would lie at 0.5.
    seconds(0.9f); // falls, bounces back up with restitution 0.5
    EXPECT_GT(ball->position().y, 0.8f);
}

// ---- data ------------------------------------------------------------------------

TEST_F(PhysicsTest, ComponentsLoadTheirFieldsFromData) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("physics_data_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so it is complete before anything loads it.
    std::ofstream(dir / "Asphalt.json") << R"({"type": "PhysicsMaterial", "dynamicFriction": 0.9, "bounciness": 0.1})";
    std::ofstream(dir / "TestCar.json") << R"({"object": {"name": "TestCar", "components": [
        {"type": "Rigidbody", "mass": 1500, "drag": 0.1, "isKinematic": false},
        {"type": "BoxCollider", "size": [2, 1, 4], "sharedMaterial": "@Asphalt"}],
      "children": [{"name": "Wheel", "position": [0.8, 0, 1.3], "components": [
        {"type": "WheelCollider", "radius": 0.33, "suspensionDistance": 0.2,
         "suspensionSpring": {"spring": 55000, "targetPosition": 0.4},
         "forwardFriction": {"stiffness": 1.5}}]}]}})";
    // The data root is shared by the whole process; it is remembered here and put back at the end
    // so that later tests find their own data.
    const std::string previousRoot = Resources::dataRoot();
    Resources::setDataRoot(dir.string());
    Object* proto = Resources::loadTemplate("TestCar");
    ASSERT_NE(proto, nullptr);
    // Two copies of one template, to tell apart what instances share, the material, from what each
    // must own, the body.
    Object* a = instantiate(*proto, Vec3(0, 5, 0), Quat::identity());
    Object* b = instantiate(*proto, Vec3(10, 5, 0), Quat::identity());
    auto* rb = a->getComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass(), 1500.0f);
    EXPECT_FLOAT_EQ(rb->drag(), 0.1f);
    // The file gives no centre of mass, and loading must not turn that into an explicit one.
    EXPECT_FALSE(rb->centerOfMassSet()); // still from the colliders
    auto* box = a->getComponent<BoxCollider>();
    EXPECT_TRUE(Vec3::approximately(box->size, Vec3(2, 1, 4)));
    ASSERT_NE(box->sharedMaterial(), nullptr);
    EXPECT_FLOAT_EQ(box->sharedMaterial()->dynamicFriction, 0.9f);
    EXPECT_EQ(box->sharedMaterial(), b->getComponent<BoxCollider>()->sharedMaterial()); // shared
    auto* wheel = a->find("Wheel")->getComponent<WheelCollider>();
    EXPECT_FLOAT_EQ(wheel->radius, 0.33f);
    EXPECT_FLOAT_EQ(wheel->suspensionSpring.spring, 55000.0f);
    // A nested object that names only some fields must leave the rest at their defaults rather
    // than zero them.
    EXPECT_FLOAT_EQ(wheel->suspensionSpring.damper, 4500.0f); // default kept
    EXPECT_FLOAT_EQ(wheel->forwardFriction.stiffness, 1.5f);
    EXPECT_FLOAT_EQ(wheel->forwardFriction.extremumSlip, 0.4f);
    seconds(0.1f);
    EXPECT_LT(a->position().y, 5.0f);
    EXPECT_NE(a->getComponent<Rigidbody>(), b->getComponent<Rigidbody>());
    // Also catches fields that loaded with a complaint though the values checked above came out
    // right.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    Resources::reset();
    Resources::setDataRoot(previousRoot);
    fs::remove_all(dir);
}

} // namespace

TEST_F(PhysicsTest, PenetrationOfTwoCollidersAtTheirCurrentPoses) {
    Object* a = box("Body", Vec3(0, 0, 0), 1.0f, Vec3(2, 1, 4));
    Object* b = staticBox("Wall", Vec3(1.8f, 0, 0), Vec3(2, 1, 1));
    const Collider& ca = *a->getComponent<BoxCollider>();
    const Collider& cb = *b->getComponent<BoxCollider>();
    Vec3 direction;
    float distance = 0;
    // No step has run: the test is made on the poses as they stand. The body reaches x = 1 and the
    // wall starts at 1.8 - 1 = 0.8, so they overlap by 0.2, which is the shortest way out.
    ASSERT_TRUE(world().computePenetration(ca, cb, direction, distance));
    EXPECT_NEAR(distance, 0.2f, 0.02f);
    EXPECT_NEAR(direction.x, -1.0f, 1e-3f); // a moves away from b along -x
    // The direction is the way out for the first argument, so swapping the two colliders turns it
    // round.
    ASSERT_TRUE(world().computePenetration(cb, ca, direction, distance));
    EXPECT_NEAR(direction.x, 1.0f, 1e-3f);
    // Moved apart by game code: no overlap once the poses reach the world.
    b->setPosition(Vec3(2.5f, 0, 0));
    world().syncTransforms();
    EXPECT_FALSE(world().computePenetration(ca, cb, direction, distance));
    // The distance held 0.2 from the calls above, so a miss has to clear it. The wall now starts
    // at 1.5, half a metre clear of the body.
    EXPECT_EQ(distance, 0.0f);
    // A collider lies entirely within itself, but that does not count as penetration.
    EXPECT_FALSE(world().computePenetration(ca, ca, direction, distance));
}
