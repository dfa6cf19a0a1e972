// The level props: boom barrier, moving platform, swing gates and the
// breakable fence, stepped frame by frame in small scenes.

#include "GameTest.h"

#include "BarrierController.h"
#include "GateParkingTrigger.h"
#include "Levels/Arcade/LevelSettings.h"
#include "Levels/Arcade/LevelsArcade.h"
#include "OpenGate.h"
#include "Other/FenceBroken.h"
#include "Other/container_move.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/Time.h"

#include <memory>

using namespace platform;

namespace {

// Each fixture builds its prop from bare objects, sets the fields a scene would set and runs a
// frame before the test acts. Most tests then call the prop's trigger or contact handler directly,
// step a counted number of frames and read back poses, flags and colours, so timing is checked to
// within a few frames. The platform and the parking trigger run on time alone, and the last fence
// test goes through real physics. seconds() and the smoothstep check rely on this constant being
// the step that frames() runs.
constexpr float kFrame = 0.02f; // s

// EXPECT_FLOAT_EQ allows only 4 ULPs per component, so a prop has to land on its target exactly;
// an interpolation that stops just short fails. A quaternion and its negation are the same
// rotation but do not pass here.
void ExpectSameRotation(const Quat& actual, const Quat& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

// seconds() adds 0.999 rather than 1 before truncating, so a whole quotient gains no extra frame:
// 0.6 s gives 30 frames, while 2.05 s (102.5 frames) gives 103.
class PropsTest : public game_test::GameTest {
protected:
    // Whole frames covering at least `s` seconds.
    void seconds(float s) { frames(static_cast<int>(s / kFrame + 0.999f)); }
    // The handlers take a Collider, and one vehicle can have several, so a test makes one part for
    // each collider it wants to count.
    Collider* carPart(const std::string& name) { return runtime->createObject(name)->addComponent<BoxCollider>(); }
};

// ---- barrier ------------------------------------------------------------------------

class BarrierTest : public PropsTest {
protected:
    // The arm and beacons are assigned before the first frame runs, so whatever the controller
    // does in that frame already finds them.
    void SetUp() override {
        PropsTest::SetUp();
        Object* root = runtime->createObject("Barrier");
        root->addComponent<BoxCollider>()->setTrigger(true);
        Object* arm = runtime->createObject("Arm");
        arm->setParent(root, false);
        left = Beacon("LeftBeacon", root);
        right = Beacon("RightBeacon", root);
        barrier = root->addComponent<BarrierController>();
        barrier->barrier = arm;
        barrier->leftBeacon = left;
        barrier->rightBeacon = right;
        frames(1);
    }
    // Each beacon gets a material of its own; with a shared one, left and right could not show
    // different emission colours.
    MeshRenderer* Beacon(const std::string& name, Object* parent) {
        Object* o = runtime->createObject(name);
        o->setParent(parent, false);
        auto* r = o->addComponent<MeshRenderer>();
        materials.push_back(std::make_unique<Material>());
        r->setSharedMaterials({materials.back().get()});
        return r;
    }
    // Reads through the renderer's slot 0 rather than the materials list, so it sees the colour
    // the renderer really uses.
    static Color Emission(MeshRenderer* r) { return r->materialAt(0)->getColor(BarrierController::kEmissionProperty); }
    // Unsigned angle in degrees from the identity rotation, so it tells how far the arm has swung
    // but not which way.
    float ArmAngle() const { return Quat::angle(barrier->barrier.get()->localRotation(), Quat::identity()); }
    // Calls the handler through the Component base, so the test and not a physics overlap decides
    // when a collider enters.
    void Enter(Collider& c) { static_cast<Component*>(barrier)->onTriggerEnter(c); }
    void Exit(Collider& c) { static_cast<Component*>(barrier)->onTriggerExit(c); }

    // Owns the beacon materials, since the renderers are handed raw pointers. The unique_ptr keeps
    // each Material at its address when the vector grows.
    std::vector<std::unique_ptr<Material>> materials;
    BarrierController* barrier = nullptr;
    MeshRenderer* left = nullptr;
    MeshRenderer* right = nullptr;
};

TEST_F(BarrierTest, OpensWithSmoothstepInHalfASecondAndBeaconsAlternate) {
    Collider* car = carPart("Car");
    Enter(*car);
    EXPECT_TRUE(barrier->flashing);
    EXPECT_EQ(Emission(left), barrier->emissionOn);
    EXPECT_EQ(Emission(right), barrier->emissionOff);
    frames(11); // the entry ran the first pass: 12 passes of 0.04 progress
    // c is 0.48, so the expected angle is 90 * 0.2304 * 2.04 = 42.3 degrees. A linear swing would
    // stand at 43.2, well outside the 0.05 tolerance.
    const float c = 12 * kFrame * barrier->moveSpeed;
    EXPECT_NEAR(ArmAngle(), 90.0f * c * c * (3 - 2 * c), 0.05f); // smoothstep, not linear
    // Brings the time since entry to 13 frames, 0.26 s: past the first swap, but short of a second
    // one 0.15 s later.
    frames(2);
    EXPECT_EQ(Emission(left), barrier->emissionOff); // swapped after 0.15 s
    EXPECT_EQ(Emission(right), barrier->emissionOn);
    seconds(0.3f);
    ExpectSameRotation(barrier->barrier.get()->localRotation(), Quat::euler(barrier->openedRotation));
}

TEST_F(BarrierTest, ClosesOnlyWhenTheLastColliderHasLeftThenGoesDarkAfterTwoSeconds) {
    Collider* body = carPart("Body");
    Collider* trailer = carPart("Trailer");
    Enter(*body);
    Enter(*trailer);
    seconds(0.6f);
    // Both parts entered, so one exit must only lower the count. A plain inside/outside flag would
    // close the arm on the trailer.
    Exit(*body); // the trailer is still under the arm
    seconds(0.6f);
    ExpectSameRotation(barrier->barrier.get()->localRotation(), Quat::euler(barrier->openedRotation));
    EXPECT_EQ(barrier->InsideCount(), 1);

    Exit(*trailer);
    seconds(0.6f);
    ExpectSameRotation(barrier->barrier.get()->localRotation(), Quat::euler(barrier->closedRotation));
    EXPECT_TRUE(barrier->flashing);
    // With the 0.6 s above this makes 133 frames, 2.66 s since the last exit, which covers the
    // half-second swing and the 2 s of flashing after it.
    seconds(2.05f);
    EXPECT_FALSE(barrier->flashing);
    EXPECT_EQ(Emission(left), barrier->emissionOff);
    EXPECT_EQ(Emission(right), barrier->emissionOff);
}

TEST_F(BarrierTest, EntryDuringClosingReversesAndKeepsFlashing) {
    Collider* car = carPart("Car");
    Enter(*car);
    seconds(0.6f);
    Exit(*car);
    // Ten frames into a 25-frame swing, so the arm is caught clearly between its two ends.
    seconds(0.2f);
    const float partly = ArmAngle();
    EXPECT_GT(partly, 1.0f);
    EXPECT_LT(partly, 89.0f);
    // The closing under way would have ended the flashing about 2.3 s from here. The 3 s wait
    // below outlasts that, so a closing that was not cancelled would show.
    Enter(*car);
    frames(1);
    EXPECT_GE(ArmAngle(), partly); // from the current angle, back up
    seconds(3.0f);                 // the dropped closing never ends the flashing
    EXPECT_TRUE(barrier->flashing);
    ExpectSameRotation(barrier->barrier.get()->localRotation(), Quat::euler(barrier->openedRotation));
}

TEST_F(BarrierTest, DestroyedColliderDoesNotHoldTheArmOpen) {
    Collider* gone = carPart("Gone");
    Collider* car = carPart("Car");
    Enter(*gone);
    Enter(*car);
    // The test sends no exit for this collider, so the barrier itself has to stop counting it;
    // otherwise the car's exit would leave one inside and the arm up.
    runtime->destroyImmediate(&gone->object());
    Exit(*car);
    seconds(0.6f);
    ExpectSameRotation(barrier->barrier.get()->localRotation(), Quat::euler(barrier->closedRotation));
}

// ---- moving platform ---------------------------------------------------------------------

TEST_F(PropsTest, PlatformReachesItsExactEndsAndPausesAtBoth) {
    Object* top = runtime->createObject("Top");
    // The deck's upper corner, not its centre, is what meets this point: (1, 5.5, 1) minus (1,
    // 0.5, 1) is a travel of (0, 5, 0), added to a start at the origin.
    top->setPosition(Vec3(1, 5.5f, 1));
    Object* deck = runtime->createObject("Deck");
    deck->addComponent<BoxCollider>()->size = Vec3(2, 1, 2); // upper corner at (1, 0.5, 1)
    auto* mover = deck->addComponent<container_move>();
    mover->topPoint = top;
    frames(1);
    ASSERT_TRUE(mover->IsMoving());
    EXPECT_EQ(mover->topPosition, Vec3(0, 5, 0));
    seconds(2.52f); // 5 m at 2 m/s, then the snap
    EXPECT_EQ(deck->position(), Vec3(0, 5, 0));
    seconds(0.9f); // waiting at the top
    EXPECT_EQ(deck->position(), Vec3(0, 5, 0));
    seconds(0.3f);
    EXPECT_LT(deck->position().y, 5.0f);
    // 317 frames, 6.34 s, have now run: 2.5 s up, a wait of about a second and 2.5 s down. That
    // falls in the pause at the bottom, where the position is exact.
    seconds(2.6f);
    EXPECT_EQ(deck->position(), Vec3(0, 0, 0));
}

// Each platform lacks just one thing, so each error has a single cause. Neither stands at the
// origin, so a jump to a default position would show too.
TEST_F(PropsTest, PlatformWithoutTopPointOrColliderStaysPut) {
    Object* noTop = runtime->createObject("NoTop");
    noTop->setPosition(Vec3(3, 2, 1));
    noTop->addComponent<BoxCollider>();
    auto* a = noTop->addComponent<container_move>();
    Object* top = runtime->createObject("Top");
    top->setPosition(Vec3(0, 9, 0));
    Object* noCollider = runtime->createObject("NoCollider");
    noCollider->setPosition(Vec3(-3, 2, 1));
    auto* b = noCollider->addComponent<container_move>();
    b->topPoint = top;
    seconds(2.0f);
    EXPECT_TRUE(log.contains(LogLevel::Error, "container_move: Top Point nu este setat!"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "container_move: Containerul nu are Collider!"));
    EXPECT_FALSE(a->IsMoving());
    EXPECT_FALSE(b->IsMoving());
    EXPECT_EQ(noTop->position(), Vec3(3, 2, 1));
    EXPECT_EQ(noCollider->position(), Vec3(-3, 2, 1));
}

// ---- gates --------------------------------------------------------------------------

class GateTest : public PropsTest {
protected:
    void SetUp() override {
        PropsTest::SetUp();
        Object* root = runtime->createObject("Gates");
        root->addComponent<BoxCollider>()->setTrigger(true);
        gate = root->addComponent<OpenGate>();
        // The leaves swing opposite ways, so a gate that applied one rotation to both would fail.
        // Index 0 is the +90 leaf and index 1 the -90 leaf.
        for (float yaw : {90.0f, -90.0f}) {
            Object* leaf = runtime->createObject("Leaf");
            leaf->setParent(root, false);
            GateData data;
            data.gate = leaf;
            data.openEuler = Vec3(0, yaw, 0);
            gate->gates.push_back(data);
        }
        frames(1);
    }
    Quat LeafRotation(size_t i) const { return gate->gates[i].gate.get()->localRotation(); }
    OpenGate* gate = nullptr;
};

TEST_F(GateTest, FirstEntryOpensEveryLeafOnceAndALaterCallChangesNothing) {
    Collider* car = carPart("Car");
    static_cast<Component*>(gate)->onTriggerEnter(*car);
    EXPECT_TRUE(gate->hasOpened);
    seconds(0.26f);
    gate->OpenGateNow(); // would restart the swings from halfway if it acted
    // The two waits add up to 0.52 s, just enough for one swing. Swings restarted at 0.26 s would
    // still be about halfway and miss the exact comparison.
    seconds(0.26f);
    ExpectSameRotation(LeafRotation(0), Quat::euler(0, 90, 0));
    ExpectSameRotation(LeafRotation(1), Quat::euler(0, -90, 0));
    static_cast<Component*>(gate)->onTriggerExit(*car);
    seconds(1.0f); // gates never close
    ExpectSameRotation(LeafRotation(0), Quat::euler(0, 90, 0));
}

TEST_F(GateTest, ParkingTriggerOpensListedGatesHalfASecondAfterStart) {
    Object* opener = runtime->createObject("Opener");
    auto* trigger = opener->addComponent<GateParkingTrigger>();
    // The second entry has no OpenGate component, so the trigger must cope with such an object in
    // its list. No collider enters here; time alone opens the gate.
    trigger->gates = {Ref<Object>(&gate->object()), Ref<Object>(runtime->createObject("NoGate"))};
    seconds(0.4f);
    EXPECT_FALSE(gate->hasOpened);
    seconds(0.2f);
    EXPECT_TRUE(gate->hasOpened);
}

// ---- fence ---------------------------------------------------------------------------

class FenceTest : public PropsTest {
protected:
    // Call once per test, before Hit. The level objects are made before the fence so that it can
    // find them when it wakes; without them arcade stays null.
    void Build(bool inArcade) {
        if (inArcade) {
            Object* level = runtime->createObject("Level");
            level->addComponent<LevelSettings>();
            arcade = runtime->createObject("Arcade")->addComponent<LevelsArcade>();
        }
        Object* root = runtime->createObject("Fence");
        root->addComponent<BoxCollider>()->size = Vec3(4, 1, 0.2f);
        Object* intact = runtime->createObject("Intact");
        intact->setParent(root, false);
        Object* broken = runtime->createObject("Broken");
        broken->setParent(root, false);
        for (int i = 0; i < 3; ++i) {
            Object* piece = runtime->createObject("Piece");
            piece->setParent(broken, false);
            // Centres at x = -1, 0 and 1 with a width of 0.9 leave 0.1 m gaps, so the pieces do
            // not start out overlapping and push each other apart.
            piece->setLocalPosition(Vec3(-1.0f + i, 0.5f, 0));
            piece->addComponent<BoxCollider>()->size = Vec3(0.9f, 1, 0.2f);
            piece->addComponent<Rigidbody>()->setMass(5.0f);
        }
        root->setActive(false); // wired before its creation step, as scene data is
        fence = root->addComponent<FenceBroken>();
        fence->fenceIntact = intact;
        fence->fenceBroken = broken;
        root->setActive(true);
        frames(1);
    }
    // Hands the fence a made-up collision, impulse in newton seconds along -z, which lets a test
    // probe the threshold to a single unit. The contact point is the fence's own position.
    void Hit(float impulse) {
        Collision c;
        c.impulse = Vec3(0, 0, -impulse);
        c.relativeVelocity = Vec3(0, 0, -12);
        ContactPoint p;
        p.point = fence->transform().position();
        c.contacts.push_back(p);
        static_cast<Component*>(fence)->onContactEnter(c);
    }
    FenceBroken* fence = nullptr;
    LevelsArcade* arcade = nullptr;
};

TEST_F(FenceTest, BreaksFromSevenThousandNewtonSecondsAndPaysTheArcadeBonus) {
    Build(true);
    // Build never fills pieces; the fence gathers the bodies under its broken half by itself.
    ASSERT_EQ(fence->pieces.size(), 3u);
    EXPECT_TRUE(fence->pieces[0].get()->isKinematic());
    Hit(6999.0f);
    EXPECT_FALSE(fence->isBroken);
    EXPECT_TRUE(fence->fenceIntact.get()->activeSelf());
    Hit(7000.0f);
    EXPECT_TRUE(fence->isBroken);
    // The stored force is the scaled impulse, not the raw one: 490 from 7000 is a factor of 0.07.
    EXPECT_FLOAT_EQ(fence->lastBreakForce, 490.0f);
    EXPECT_EQ(arcade->bonus, 90);
    EXPECT_FALSE(fence->fenceIntact.get()->activeSelf());
    EXPECT_TRUE(fence->fenceBroken.get()->activeSelf());
    EXPECT_FALSE(fence->fenceCollider.get()->enabled());
    Hit(9000.0f); // once only
    EXPECT_EQ(arcade->bonus, 90);
    frames(2);
    for (const Ref<Rigidbody>& piece : fence->pieces) {
        EXPECT_FALSE(piece.get()->isKinematic());
        EXPECT_TRUE(piece.get()->useGravity());
        EXPECT_LT(piece.get()->velocity().z, -1.0f); // pushed along the hit
    }
}

TEST_F(FenceTest, BreaksWithoutPayingOutsideAnArcadeLevel) {
    Build(false);
    EXPECT_EQ(fence->levelsArcade.get(), nullptr);
    Hit(8000.0f);
    EXPECT_TRUE(fence->isBroken);
    // The key falls back to 0 when absent, so this holds only if breaking the fence added no coins
    // to the saved total.
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins", 0), 0);
}

TEST_F(FenceTest, ACarDrivenIntoItBreaksItThroughTheContactRecord) {
    Build(false);
    Object* car = runtime->createObject("Car");
    // The car's front face is at z = 1 and the fence's near face at 0.1. At 25 m/s the 0.9 m gap
    // closes in 0.036 s, about two frames.
    car->setPosition(Vec3(0, 0.5f, 3));
    car->addComponent<BoxCollider>()->size = Vec3(1.8f, 1, 4);
    auto* body = car->addComponent<Rigidbody>();
    body->setMass(1500.0f);
    body->setUseGravity(false);
    frames(1);
    body->setVelocity(Vec3(0, 0, -25)); // 90 km/h into a fence it cannot move
    seconds(0.5f);
    EXPECT_TRUE(fence->isBroken);
    // A lower bound, because the solver decides the exact impulse. Stopping 1500 kg from 25 m/s
    // takes 37500 N s, over five times the threshold.
    EXPECT_GE(fence->lastBreakForce, 7000.0f * fence->forceMultiplier);
}

} // namespace
