/*
 * Follows a detachable part through its states: held to the car, loose on its joint, broken off,
 * and repaired. Tests build an inactive car, add a part, then activate the car so that the part
 * and the damage module set themselves up with everything in place. Hits are then given either
 * straight to the part, as plain strength units, or through the damage module, as an impulse at a
 * world point. Strength starts at 100 and decides the state.
 */
#include "DamageTestSupport.h"

#include "Others/VEKO_DetachablePart.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"

namespace {

using damage_test::DamageTest;
using platform::ConfigurableJointMotion;
using platform::Vec3;
using Type = VEKO_DetachablePart::DetachablePartType;

class DetachablePartTest : public DamageTest {
protected:
    // A part at local (0, 1, 1.5) hinged 0.4 m behind its origin, swinging up to 60° about x when loose.
    VEKO_DetachablePart* addPart(Type type, bool withJoint = true) {
        // Must run between build() and start(): it needs the car, and the part has to be there
        // when the car is activated.
        partObject = child(car->object(), "Part", Vec3(0, 1.0f, 1.5f));
        partObject->addComponent<platform::Rigidbody>()->setMass(10.0f);
        if (withJoint) {
            auto* joint = partObject->addComponent<platform::ConfigurableJoint>();
            joint->anchor = Vec3(0, 0, -0.4f);
            // This is the authored freedom. The part locks the joint at start and has to bring
            // these settings back when it comes loose.
            joint->angularXMotion = ConfigurableJointMotion::Limited;
            joint->highAngularXLimit.limit = 60.0f;
            joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
            joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
        }
        // The collider sits on a child so that the part's origin can be shifted to the hinge while
        // the shape stays where it was.
        platform::Object* shape = child(*partObject, "Shape");
        shape->addComponent<platform::BoxCollider>()->size = Vec3(1.2f, 0.05f, 0.8f);
        VEKO_DetachablePart* p = partObject->addComponent<VEKO_DetachablePart>();
        // Set while the car is still inactive, so the type is known before start() brings the part
        // to life.
        p->partType = type;
        return p;
    }

    platform::Object* partObject = nullptr;
};

// Strengths and states expected after each of two equal hits. Loose and broken exclude each other:
// a part that has broken off no longer counts as loose.
struct StrengthCase {
    const char* name;
    Type type;
    bool weighting;
    float afterFirst, afterSecond;
    bool looseAfterFirst, looseAfterSecond, brokenAfterSecond;
};
// Found by the test library through argument-dependent lookup. The attribute keeps compilers quiet
// where they see no direct call in this unnamed namespace.
[[maybe_unused]] void PrintTo(const StrengthCase& c, std::ostream* os) { *os << c.name; }

class PartStrengthTest : public DetachablePartTest, public ::testing::WithParamInterface<StrengthCase> {};

// The unweighted row shows the base rate: a hit of 10 costs 10 × 5 = 50. Weighting scales that by
// part type, so a door loses 40 (0.8), a trunk 60 (1.2) and a front bumper 75 (1.5). The bumper's
// second hit would give 25 - 75 = -50, which is held at 0 and breaks it.
TEST_P(PartStrengthTest, TwoHitsOfTen) {
    const StrengthCase c = GetParam();
    build();
    VEKO_DetachablePart* part = addPart(c.type);
    // Read at the time of a hit, so it has to be set before the first one.
    part->useDamageWeighting = c.weighting;
    start();
    part->OnCollision(10.0f);
    EXPECT_FLOAT_EQ(part->strength, c.afterFirst);
    EXPECT_EQ(part->IsLoose(), c.looseAfterFirst);
    part->OnCollision(10.0f);
    EXPECT_FLOAT_EQ(part->strength, c.afterSecond);
    EXPECT_EQ(part->IsLoose(), c.looseAfterSecond);
    EXPECT_EQ(part->broken, c.brokenAfterSecond);
    // Loose or broken, the part is simulated; loose, it hangs on its joint.
    const auto* joint = part->Joint();
    EXPECT_EQ(part->Rigid()->isKinematic(), !c.looseAfterSecond && !c.brokenAfterSecond);
    EXPECT_EQ(joint->enabled(), c.looseAfterSecond);
    if (c.looseAfterSecond) {
        EXPECT_EQ(joint->angularXMotion, ConfigurableJointMotion::Limited);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PartStrengthTest,
    ::testing::Values(StrengthCase{"Door", Type::Door, true, 60, 20, false, true, false},
                      StrengthCase{"BumperFront", Type::Bumper_F, true, 25, 0, true, false, true},
                      StrengthCase{"Trunk", Type::Trunk, true, 40, 0, true, false, true},
                      StrengthCase{"BumperUnweighted", Type::Bumper_F, false, 50, 0, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetachablePartTest, ALoosePartGetsItsAuthoredFreedomAndANonDetachableOneStaysLoose) {
    build();
    VEKO_DetachablePart* part = addPart(Type::Hood);
    part->isDetachable = false;
    start();
    EXPECT_EQ(part->Joint()->angularXMotion, ConfigurableJointMotion::Locked); // locked at start
    part->OnCollision(12.0f); // 100 -> 40
    EXPECT_EQ(part->Joint()->angularXMotion, ConfigurableJointMotion::Limited);
    EXPECT_EQ(part->Joint()->xMotion, ConfigurableJointMotion::Locked);
    // Each of these costs far more than the 40 left, which exercises the lower bound repeatedly. A
    // detachable part would have broken off at the first.
    for (int i = 0; i < 5; ++i) part->OnCollision(50.0f);
    EXPECT_FLOAT_EQ(part->strength, 0.0f); // never below 0
    EXPECT_FALSE(part->broken);
    EXPECT_EQ(partObject->parent(), &car->object());
}

TEST_F(DetachablePartTest, ABrokenPartFallsOffAndIsHiddenAfterFiveSecondsUnlessRepaired) {
    // Both runs last 275 frames of 0.02 s, or 5.5 s, just past the hiding delay. An early repair
    // at 2 s must also cancel the pending hide, or the mended part would vanish at 5 s.
    for (bool repairEarly : {false, true}) {
        build();
        VEKO_DetachablePart* part = addPart(Type::Bumper_F);
        start();
        // Taken after start(), when the origin has already moved to the hinge, because that is the
        // place a repair must return to.
        const Vec3 local = partObject->localPosition();
        part->OnCollision(20.0f); // 100 -> 0
        ASSERT_TRUE(part->broken);
        EXPECT_EQ(partObject->parent(), nullptr);
        frames(100); // 2 s
        if (repairEarly) part->OnRepair();
        frames(175); // 3.5 s more
        EXPECT_EQ(partObject->activeSelf(), repairEarly) << "repaired early: " << repairEarly;
        if (!repairEarly) {
            part->OnRepair();
            EXPECT_TRUE(partObject->activeSelf());
        }
        EXPECT_FALSE(part->broken);
        EXPECT_FLOAT_EQ(part->strength, 100.0f);
        EXPECT_EQ(partObject->parent(), &car->object());
        EXPECT_LT(Vec3::distance(partObject->localPosition(), local), 2e-3f); // where it hung, give the joint's settling
        EXPECT_TRUE(part->Rigid()->isKinematic()); // held again
        EXPECT_EQ(part->Joint()->angularXMotion, ConfigurableJointMotion::Locked);
        // Puts this round's car out of the way before build() makes the next one at the loop's
        // start.
        car->object().setActive(false);
    }
}

TEST_F(DetachablePartTest, TheOriginMovesOntoTheHingeWithoutMovingTheShape) {
    build();
    addPart(Type::Hood);
    platform::Object* shape = partObject->find("Shape");
    // Computed before activation, since the part's own transform changes then. The shape has no
    // offset, so it starts at the part's old origin.
    const Vec3 shapeWorld = car->object().transformPoint(Vec3(0, 1.0f, 1.5f));
    car->object().setActive(true); // creation only, before any physics step
    // The hinge lies at 1.5 - 0.4 = 1.1 along z. With the origin there the anchor becomes zero,
    // and the connected anchor has to be given explicitly instead of being derived.
    EXPECT_LT(Vec3::distance(partObject->position(), car->object().transformPoint(Vec3(0, 1.0f, 1.1f))), 1e-4f);
    EXPECT_LT(Vec3::distance(shape->position(), shapeWorld), 1e-4f);
    auto* joint = partObject->getComponent<platform::ConfigurableJoint>();
    EXPECT_EQ(joint->anchor, Vec3());
    EXPECT_FALSE(joint->autoConfigureConnectedAnchor);
    EXPECT_EQ(joint->connected(), car->Rigid());
    // Its colliders never touch the car body's layer.
    const int body = platform::Layers::nameToLayer("VEKO_Vehicle");
    ASSERT_GE(body, 0);
    // excludeLayers is a bit mask with one bit per layer index, so the index must be known to be
    // non-negative before it is used as a shift.
    EXPECT_NE(shape->getComponent<platform::BoxCollider>()->excludeLayers & (1u << body), 0u);
    EXPECT_EQ(partObject->layer(), platform::Layers::nameToLayer("VEKO_DetachablePart"));
}

TEST_F(DetachablePartTest, APartWithoutAJointDisablesItselfWithAWarning) {
    build();
    VEKO_DetachablePart* part = addPart(Type::Door, false);
    start();
    EXPECT_TRUE(log.contains(platform::LogLevel::Warning, "Configurable Joint not found for Part!"));
    EXPECT_FALSE(part->enabled());
    // A disabled part ignores hits, so the missing joint is never needed and the strength stays
    // full.
    part->OnCollision(50.0f);
    EXPECT_FLOAT_EQ(part->strength, 100.0f);
}

TEST_F(DetachablePartTest, TheDamageModuleWeakensPartsNearTheHitAndRepairsThem) {
    build();
    VEKO_DetachablePart* part = addPart(Type::Bumper_F);
    start();
    ASSERT_EQ(damage->parts.size(), 1u);
    // The impulse is four units of 7500, so the part receives 4. At 5 per unit and the bumper's
    // 1.5 that costs 30, leaving 70.
    damage->OnCollision(7500.0f * 4, car->object().transformPoint(Vec3(0, 1.0f, 1.5f)), 0);
    EXPECT_FLOAT_EQ(part->strength, 100.0f - 4 * 5 * 1.5f); // on its collider: the full push
    damage->OnCollision(7500.0f * 4, car->object().transformPoint(Vec3(0, 1.0f, -3.0f)), 0);
    EXPECT_FLOAT_EQ(part->strength, 70.0f); // far away: untouched
    // A request flag: the repair is carried out during the next frame, not by this assignment.
    damage->repairNow = true;
    frames(1);
    EXPECT_FLOAT_EQ(part->strength, 100.0f);
}

} // namespace
