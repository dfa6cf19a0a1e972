/*
 * Drives the damage module of a small car through its collision entry and checks vertices, wheels
 * and flags. For the meshes, a hit changes only the module's copies (damagedMeshData) and raises
 * deformingNow; a following frame writes the copies to the mesh, and a repair brings back
 * originalMeshData. Passes run inline within a frame or in the background, where the result lands
 * at the start of the next frame, so some tests run both ways. Tests that alter the car's objects
 * do it between build() and start(), before the module gathers its meshes.
 */
#include "DamageTestSupport.h"

#include "platform/base/Log.h"

#include <cmath>

namespace {

using damage_test::DamageTest;
using platform::Quat;
using platform::Vec3;

constexpr float kUnit = 7500.0f; // N·s per unit of scaled impulse
const Vec3 kFront(0, 0.5f, 2.0f); // world centre of the body's front face

// ---- the collision entry ----------------------------------------------------------

struct ImpulseCase {
    float total;   // N·s
    float scaled;  // 0: nothing happens
};

class DamageImpulseTest : public DamageTest, public ::testing::WithParamInterface<ImpulseCase> {};

TEST_P(DamageImpulseTest, ScalesByTheThresholdAndCapsAtTen) {
    built();
    const ImpulseCase c = GetParam();
    EXPECT_FLOAT_EQ(damage->ScaledImpulse(c.total), c.scaled);
    hit(c.total, kFront);
    EXPECT_EQ(damage->deformingNow, c.scaled > 0.0f);
    EXPECT_EQ(damage->repaired, c.scaled <= 0.0f);
    EXPECT_EQ(damage->contactPoint.has_value(), c.scaled > 0.0f);
    if (c.scaled <= 0.0f) return;
    // The vertex at the contact moves by scaled / 10 (multiplier 1), up to maximumDamage.
    const size_t v = vertexAt(Vec3(0, 0, 2));
    const float moved = Vec3::distance(damage->damagedMeshData[0].meshVerts[v], damage->originalMeshData[0].meshVerts[v]);
    EXPECT_NEAR(moved, std::min(c.scaled / 10.0f, damage->maximumDamage), 1e-5f);
}

// The threshold is 3750 N·s: one less is dropped whole, and 3750 / 7500 gives 0.5. At 150000 the
// quotient is 20, cut to 10.
INSTANTIATE_TEST_SUITE_P(Table, DamageImpulseTest,
                         ::testing::Values(ImpulseCase{3749.0f, 0.0f}, ImpulseCase{3750.0f, 0.5f},
                                           ImpulseCase{75000.0f, 10.0f}, ImpulseCase{150000.0f, 10.0f}));

TEST_F(DamageTest, CollisionsOnFilteredLayersOrADisabledModuleDoNothing) {
    built();
    damage->damageFilter = ~(1u << 3);
    damage->OnCollision(kUnit * 2, kFront, 3);
    EXPECT_FALSE(damage->deformingNow);
    damage->OnCollision(kUnit * 2, kFront, 4);
    EXPECT_TRUE(damage->deformingNow);

    // The layer 4 hit left deformingNow up. It is cleared first, and the same layer is hit again,
    // so only the disabled module can explain the last result.
    damage->Reload();
    damage->setEnabled(false);
    damage->OnCollision(kUnit * 2, kFront, 4);
    EXPECT_FALSE(damage->deformingNow);
}

// ---- the push falls off linearly to the radius ---------------------------------------

struct PushCase {
    float distance; // m from the contact to the vertex, outwards along z
    float factor;   // share of the full push
};

class DamagePushTest : public DamageTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(DamagePushTest, AtRadiusPointSevenFive) {
    built();
    // The factors in the table hold for this radius only: 1 - 0.375 / 0.75 = 0.5.
    ASSERT_FLOAT_EQ(damage->deformationRadius, 0.75f);
    const PushCase c = GetParam();
    const size_t v = vertexAt(Vec3(0, 0, 2));
    // The contact moves straight out from the face, so its distance to this vertex is the case's
    // distance. A full push of 2 units is 0.2 m; at half the radius 0.1 m is left.
    hit(kUnit * 2, kFront + Vec3(0, 0, c.distance));
    const float moved = Vec3::distance(damage->damagedMeshData[0].meshVerts[v], damage->originalMeshData[0].meshVerts[v]);
    EXPECT_NEAR(moved, c.factor * 0.2f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagePushTest,
                         ::testing::Values(PushCase{0.0f, 1.0f}, PushCase{0.375f, 0.5f}, PushCase{0.75f, 0.0f}));

TEST_F(DamageTest, AContactFartherThanTheRadiusFromEveryVertexLeavesTheMesh) {
    built();
    // The face centre is the nearest vertex, and at 0.8 m it is already outside the radius of 0.75
    // m.
    hit(kUnit * 2, kFront + Vec3(0, 0, 0.8f));
    EXPECT_EQ(damage->damagedMeshData[0].meshVerts, damage->originalMeshData[0].meshVerts);
}

TEST_F(DamageTest, VerticesNeverMoveFartherThanMaximumDamageUnlessItIsZero) {
    for (float limit : {0.75f, 0.0f}) {
        built();
        damage->maximumDamage = limit;
        damage->wheelDamage = false;
        hit(kUnit * 10, kFront); // 1 m at the contact
        const size_t v = vertexAt(Vec3(0, 0, 2));
        const float moved = Vec3::distance(damage->damagedMeshData[0].meshVerts[v], damage->originalMeshData[0].meshVerts[v]);
        // The same 1 m push stops at 0.75 m under the first limit; a limit of 0 means no limit, so
        // it goes through in full.
        if (limit > 0.0f) EXPECT_NEAR(moved, limit, 1e-5f);
        else EXPECT_NEAR(moved, 1.0f, 1e-5f);
        // The next round builds another car in the same runtime; this one is switched off so it
        // takes no part.
        car->object().setActive(false);
    }
}

// The dent goes against the hit in the world, however the mesh is turned or
// scaled against the car.
struct FrameCase {
    const char* name;
    Vec3 euler;  // body rotation against the car, degrees
    Vec3 scale;
};
[[maybe_unused]] void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class DamageFrameTest : public DamageTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(DamageFrameTest, DentsInwardsInTheWorld) {
    build();
    bodyObject->setLocalRotation(Quat::euler(GetParam().euler));
    bodyObject->setLocalScale(GetParam().scale);
    start();
    // The front-most vertex on the car's centre line, wherever the mesh puts it.
    size_t v = 0;
    // The vertex nearest to a point far ahead is the front-most one on the centre line. vertexAt()
    // would not do, as the mesh's own z need not point ahead: turned by 90 degrees, the body
    // reaches only to z = 1 in the world.
    const Vec3 ahead(0, 0.5f, 10.0f);
    for (size_t i = 0; i < bodyVerts().size(); ++i)
        if (Vec3::distance(bodyObject->transformPoint(bodyVerts()[i]), ahead) <
            Vec3::distance(bodyObject->transformPoint(bodyVerts()[v]), ahead))
            v = i;
    const Vec3 before = bodyObject->transformPoint(bodyVerts()[v]);
    hit(kUnit * 2, before);
    frames(1);
    const Vec3 after = bodyObject->transformPoint(bodyVerts()[v]);
    const Vec3 moved = after - before;
    const Vec3 inwards = (-before).normalized(); // towards the car's origin
    EXPECT_GT(moved.magnitude(), 0.05f);
    // A cosine of 0.95 allows about 18 degrees between the dent and the line to the car's origin.
    // A push applied in mesh axes without conversion would point outwards for the body turned by
    // 180 degrees.
    EXPECT_GT(Vec3::dot(moved.normalized(), inwards), 0.95f);
}

INSTANTIATE_TEST_SUITE_P(Frames, DamageFrameTest,
                         ::testing::Values(FrameCase{"aligned", Vec3(), Vec3::one()},
                                           FrameCase{"turned90", Vec3(0, 90, 0), Vec3::one()},
                                           FrameCase{"turned180", Vec3(0, 180, 0), Vec3::one()},
                                           FrameCase{"scaled", Vec3(), Vec3(1, 1, 0.5f)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamageTest, WheelsAreMovedAgainstTheHitThroughTheirParentsFrame) {
    build();
    // The axles hang turned half a circle: their wheels' local frames point backwards.
    platform::Object* container = car->object().find("Axles");
    container->setLocalRotation(Quat::euler(0, 180, 0));
    start();
    VEKO_WheelCollider* wheel = car->AllWheelColliders().front().get();
    const Vec3 before = wheel->object().position();
    const Vec3 point = before + Vec3(0, 0, 0.5f);
    damage->OnCollision(kUnit * 3, point, 0);
    frames(1);
    const Vec3 moved = wheel->object().position() - before;
    // The push runs along the line from the contact to the car's origin. Written to the local
    // position unconverted, it would come out with x and z reversed on these turned axles.
    const Vec3 w = (point - car->object().position()).normalized();
    EXPECT_GT(moved.magnitude(), 0.01f);
    EXPECT_GT(Vec3::dot(moved.normalized(), -w), 0.99f);
}

// ---- writes happen once per frame ----------------------------------------------------

TEST_F(DamageTest, TwoCollisionsInOneFrameAreWrittenOnceCombined) {
    built();
    const uint64_t version = bodyFilter->sharedMesh()->version();
    hit(kUnit * 2, kFront);
    hit(kUnit * 2, Vec3(0, 0.5f, -2.0f));
    EXPECT_EQ(bodyFilter->sharedMesh()->version(), version); // the entry touches only the copies
    frames(1);
    EXPECT_EQ(bodyFilter->sharedMesh()->version(), version + 1);
    EXPECT_EQ(bodyVerts(), damage->damagedMeshData[0].meshVerts);
    EXPECT_NE(bodyVerts()[vertexAt(Vec3(0, 0, 2))], damage->originalMeshData[0].meshVerts[vertexAt(Vec3(0, 0, 2))]);
    EXPECT_NE(bodyVerts()[vertexAt(Vec3(0, 0, -2))], damage->originalMeshData[0].meshVerts[vertexAt(Vec3(0, 0, -2))]);
    // With no new hit, later frames must not write again.
    frames(3);
    EXPECT_EQ(bodyFilter->sharedMesh()->version(), version + 1);
}

TEST_F(DamageTest, EachCarDentsItsOwnCopyOfASharedMesh) {
    auto shared = platform::Mesh::subdividedBox(Vec3(2, 1, 4), 10);
    build("A");
    // The mesh belongs to the test and is only lent to the filter; the car must have a copy of its
    // own before it dents anything.
    bodyFilter->setSharedMesh(shared.get());
    start();
    hit(kUnit * 2, kFront);
    frames(1);
    EXPECT_EQ(shared->vertices(), damage->originalMeshData[0].meshVerts);
    EXPECT_NE(bodyVerts(), shared->vertices());
}

// ---- repair ----------------------------------------------------------------------------

class DamageRepairTest : public DamageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DamageRepairTest, RestoresEveryVertexAndWheelInOneFrame) {
    VEKO_SceneManager::multithreadingSupported = GetParam();
    built();
    const std::vector<Vec3> original = bodyVerts();
    std::vector<Vec3> wheelsBefore;
    for (const auto& w : car->AllWheelColliders()) wheelsBefore.push_back(w->object().localPosition());
    hit(kUnit * 5, kFront);
    frames(2);
    ASSERT_NE(bodyVerts(), original);
    damage->repairNow = true;
    frames(GetParam() ? 2 : 1); // a background pass lands at the start of the next frame
    EXPECT_EQ(bodyVerts(), original);
    for (size_t i = 0; i < wheelsBefore.size(); ++i)
        EXPECT_EQ(car->AllWheelColliders()[i]->object().localPosition(), wheelsBefore[i]);
    EXPECT_FALSE(damage->repairNow);
    EXPECT_TRUE(damage->repaired);
    // The copies go back too; otherwise the next hit would bring the old dents back with it.
    EXPECT_EQ(damage->damagedMeshData[0].meshVerts, original);
}

TEST_P(DamageRepairTest, ACollisionCancelsAPendingRepair) {
    VEKO_SceneManager::multithreadingSupported = GetParam();
    built();
    const std::vector<Vec3> original = bodyVerts();
    hit(kUnit * 5, kFront);
    frames(2);
    damage->repairNow = true;
    // No frame has run since the request, so the hit finds the repair still pending and must
    // cancel it, or the new dent would be wiped.
    hit(kUnit * 5, Vec3(0, 0.5f, -2.0f));
    EXPECT_FALSE(damage->repairNow);
    frames(3);
    EXPECT_NE(bodyVerts(), original);
    EXPECT_EQ(bodyVerts(), damage->damagedMeshData[0].meshVerts);
}

INSTANTIATE_TEST_SUITE_P(InlineAndBackground, DamageRepairTest, ::testing::Bool());

// ---- wheels ------------------------------------------------------------------------------

TEST_F(DamageTest, AWheelHitThreeTimesDetachesAtMaximumDamageAndNeverAtZero) {
    for (float limit : {0.75f, 0.0f}) {
        built();
        damage->maximumDamage = limit;
        VEKO_WheelCollider* wheel = car->AllWheelColliders().front().get();
        const Vec3 at = wheel->object().position();
        // Each hit at the wheel pushes it 10 / 30 m.
        for (int i = 0; i < 3; ++i) {
            // Checked before each hit: after two the wheel has moved 20 / 30 = 0.67 m, under 0.75,
            // and the third takes it to 1 m. No frame runs, so the wheel comes off within
            // OnCollision() itself.
            EXPECT_TRUE(wheel->WheelCollider()->enabled()) << "limit " << limit << " hit " << i;
            damage->OnCollision(kUnit * 10, at, 0);
        }
        EXPECT_EQ(wheel->WheelCollider()->enabled(), limit <= 0.0f) << "limit " << limit;
        if (limit > 0.0f) {
            damage->repairNow = true;
            frames(1);
            EXPECT_TRUE(wheel->WheelCollider()->enabled());
            EXPECT_TRUE(wheel->wheelModel->activeSelf());
        }
        car->object().setActive(false);
    }
}

// ---- background and inline agree ---------------------------------------------------------

struct EndState {
    std::vector<Vec3> verts;
    std::vector<Vec3> wheels;
    std::vector<bool> wheelsOn;
};

TEST_F(DamageTest, BackgroundAndInlinePassesReachTheSameEndState) {
    auto run = [&](bool background) {
        VEKO_SceneManager::multithreadingSupported = background;
        built();
        const Vec3 hits[] = {kFront, Vec3(0.8f, 0.5f, 1.9f), Vec3(-1.0f, 0.4f, -1.4f), kFront + Vec3(0, 0.2f, 0)};
        // With one frame between hits, a background pass may still be out when the next hit comes.
        // The two hits after the loop share a frame, and three frames let the last pass land.
        for (const Vec3& p : hits) {
            hit(kUnit * 6, p);
            frames(1);
        }
        hit(kUnit * 4, Vec3(1.0f, 0.5f, 0.0f));
        hit(kUnit * 4, Vec3(1.0f, 0.3f, 0.2f));
        frames(3);
        EndState s{bodyVerts(), {}, {}};
        for (const auto& w : car->AllWheelColliders()) {
            s.wheels.push_back(w->object().localPosition());
            s.wheelsOn.push_back(w->WheelCollider()->enabled());
        }
        car->object().setActive(false);
        return s;
    };
    const EndState inlineState = run(false);
    const EndState backgroundState = run(true);
    EXPECT_EQ(inlineState.verts, backgroundState.verts);
    EXPECT_EQ(inlineState.wheels, backgroundState.wheels);
    EXPECT_EQ(inlineState.wheelsOn, backgroundState.wheelsOn);
    // Guards against both runs agreeing only because neither was dented.
    EXPECT_NE(inlineState.verts, platform::Mesh::subdividedBox(Vec3(2, 1, 4), 10)->vertices());
}

TEST_F(DamageTest, ARepairStartedBeforeAHitIsSupersededNotRaced) {
    VEKO_SceneManager::multithreadingSupported = true;
    built();
    hit(kUnit * 5, kFront);
    frames(2);
    // A repair pass is under way when a new hit and its damage pass follow.
    damage->repairNow = true;
    // Started by hand, which puts the pass between the two hits instead of at the next frame.
    damage->RepairBackground();
    hit(kUnit * 5, Vec3(0, 0.5f, -2.0f));
    damage->ApplyBackground();
    frames(2);
    // The late repair did not reset the copies under the newer damage.
    EXPECT_EQ(bodyVerts(), damage->damagedMeshData[0].meshVerts);
    // The front dent is older than the repair, so finding it in the copies shows that the late
    // repair touched nothing.
    const size_t front = vertexAt(Vec3(0, 0, 2));
    EXPECT_NE(damage->damagedMeshData[0].meshVerts[front], damage->originalMeshData[0].meshVerts[front]);
}

TEST_F(DamageTest, ADamagePassStartedBeforeARepairIsDropped) {
    VEKO_SceneManager::multithreadingSupported = true;
    built();
    const std::vector<Vec3> original = bodyVerts();
    hit(kUnit * 5, kFront);
    damage->ApplyBackground();
    damage->repairNow = true;
    // The repair is started last and must win, although the damage pass set out first and its
    // result is still to come.
    damage->RepairBackground();
    frames(2);
    EXPECT_EQ(bodyVerts(), original);
}

TEST_F(DamageTest, ReloadOrDestructionDuringABackgroundPassStopsItCleanly) {
    VEKO_SceneManager::multithreadingSupported = true;
    built();
    const std::vector<Vec3> original = bodyVerts();
    hit(kUnit * 5, kFront);
    damage->ApplyBackground();
    damage->setEnabled(false); // Reload drops the pass's cancellation source
    damage->setEnabled(true);
    frames(2);
    // The dropped pass must not write, even though the module is enabled again by the time it
    // would land.
    EXPECT_EQ(bodyVerts(), original);

    hit(kUnit * 5, kFront);
    damage->ApplyBackground();
    // Nothing is compared from here: car and damage now dangle, and reaching the end without a
    // crash is the check.
    runtime->destroyImmediate(&car->object());
    frames(2); // the continuation finds its module gone
    SUCCEED();
}

// ---- gathering and lookups ------------------------------------------------------------

TEST_F(DamageTest, NonReadableMeshesAndWheelModelsAreNotGathered) {
    build();
    platform::Object* glass = child(car->object(), "Glass");
    auto* glassFilter = glass->addComponent<platform::MeshFilter>();
    glassFilter->setMesh(platform::Mesh::box(Vec3::one()));
    glassFilter->sharedMesh()->setReadable(false);
    glass->addComponent<platform::MeshRenderer>();
    VEKO_WheelCollider* wheel = car->object().find("Axles/Front/Front_L")->getComponent<VEKO_WheelCollider>();
    // The tyre's mesh is readable, so only its place under a wheel model keeps it out; the glass
    // is kept out by its flag alone.
    platform::Object* tyre = child(*wheel->wheelModel, "Tyre");
    tyre->addComponent<platform::MeshFilter>()->setMesh(platform::Mesh::box(Vec3::one()));
    tyre->addComponent<platform::MeshRenderer>();
    start();
    ASSERT_EQ(damage->meshFilters.size(), 1u);
    EXPECT_EQ(damage->meshFilters[0].get(), bodyFilter);
    EXPECT_TRUE(log.contains(platform::LogLevel::Warning,
                             "Skipping non-readable mesh 'Glass' for damage deformation. Enable 'Read/Write' in the "
                             "mesh Import Settings to include this mesh."));
    EXPECT_EQ(damage->wheels.size(), 4u);
}

TEST_F(DamageTest, TheOctreeLookupWarnsAndAnswersZeroForAMissingTree) {
    built();
    EXPECT_EQ(damage->NearestOctreeVertex(0, Vec3(1, 1, 1)), Vec3()); // not built before the first hit
    EXPECT_TRUE(log.contains(platform::LogLevel::Warning, "Invalid Octree or mesh index."));
    // Index 7 is past the single gathered mesh; index 0 above existed but had no tree yet.
    EXPECT_EQ(damage->NearestOctreeVertex(7, Vec3(1, 1, 1)), Vec3());
    hit(kUnit * 2, kFront);
    // No frame has run since the hit, so bodyVerts() still holds the undented (0, 0, 2): the tree
    // answers with the shape from before the dent.
    EXPECT_EQ(damage->NearestOctreeVertex(0, Vec3(0, 0, 2.1f)), bodyVerts()[vertexAt(Vec3(0, 0, 2))]);
}

TEST_F(DamageTest, NearestVertexScansInTheFramesCoordinates) {
    built();
    bodyObject->setLocalRotation(Quat::euler(0, 90, 0));
    const platform::Mesh& mesh = *bodyFilter->sharedMesh();
    // The query is a world point and the answer a vertex in mesh coordinates. After the turn the
    // two differ, so a search that skipped the conversion would find another vertex.
    const Vec3 world = bodyObject->transformPoint(Vec3(0, 0, 2.05f));
    EXPECT_EQ(VEKO_Damage::NearestVertexRaw(*bodyObject, mesh, world), bodyVerts()[vertexAt(Vec3(0, 0, 2))]);
    // No vertex has this value, so it shows whether the callback ran. It is captured by reference
    // and must live through the frame that delivers the answer.
    Vec3 answer(9, 9, 9);
    VEKO_Damage::NearestVertex(*bodyObject, mesh, world, [&](Vec3 v) { answer = v; });
    frames(1);
    EXPECT_EQ(answer, bodyVerts()[vertexAt(Vec3(0, 0, 2))]);
    platform::Mesh empty;
    EXPECT_EQ(VEKO_Damage::NearestVertexRaw(*bodyObject, empty, world), Vec3());
}

// ---- save names --------------------------------------------------------------------------

TEST_F(DamageTest, TheSaveNameDefaultsToTheCleanNameAndASharedOneIsLogged) {
    built("Hatch(Clone)");
    EXPECT_EQ(damage->saveName, "Hatch");
    EXPECT_EQ(damage->SaveKey(), "Hatch_DamageData");
    VEKO_Damage* first = damage;
    // Both suffixes are stripped, so this car ends up with the first one's name and key while that
    // car is still there.
    build("Hatch(Clone)(Clone)");
    start();
    EXPECT_EQ(damage->saveName, "Hatch");
    EXPECT_TRUE(log.contains(platform::LogLevel::Warning,
                             "VEKO_Damage: 2 cars share the damage record 'Hatch_DamageData'; give each its own "
                             "saveName."));
    (void)first;
}

} // namespace
