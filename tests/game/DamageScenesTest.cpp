// The damage pieces as authored: every demo car hangs its hood, trunk, doors
// and bumpers on joints and has a dense body; the village has its repair
// station and knock-down props, the demo ground its spike strip and a
// hammer that found its joint and swings.

#include "GameTest.h"

#include "Manager/VEKO.h"
#include "Others/VEKO_CrashHammer.h"
#include "Others/VEKO_DetachablePart.h"
#include "Others/VEKO_Prop.h"
#include "Others/VEKO_RepairStation.h"
#include "Others/VEKO_SpikeStrip.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/Scenes.h"

#include <set>

namespace {

using platform::Vec3;
using Type = VEKO_DetachablePart::DetachablePartType;

class DamageScenesTest : public game_test::GameTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DamageScenesTest, TheCarHangsItsPartsOnJointsAndHasADenseBody) {
    ground();
    VEKO_CarController* car = VEKO::SpawnVKO(platform::Resources::loadTemplate(GetParam()), Vec3(0, 0.3f, 0),
                                             platform::Quat::identity(), false, true, false);
    ASSERT_NE(car, nullptr);
    frames(5);
    const VEKO_Damage* damage = car->Damage();
    ASSERT_NE(damage, nullptr);
    std::multiset<Type> types;
    for (const auto& part : damage->parts) {
        ASSERT_TRUE(part);
        EXPECT_TRUE(part->enabled()) << part->object().name() << ": its joint was found";
        EXPECT_FALSE(part->partColliders.empty()) << part->object().name();
        types.insert(part->partType);
    }
    EXPECT_EQ(types.count(Type::Hood), 1u);
    EXPECT_EQ(types.count(Type::Trunk), 1u);
    EXPECT_EQ(types.count(Type::Door), 2u);
    EXPECT_EQ(types.count(Type::Bumper_F), 1u);
    EXPECT_EQ(types.count(Type::Bumper_R), 1u);
    const platform::MeshFilter* body = game_test::BodyPart(car->object(), "Body")->getComponent<platform::MeshFilter>();
    EXPECT_GE(body->sharedMesh()->vertexCount(), 2000);
    EXPECT_FALSE(damage->lights.empty());
    // Held parts ride with the car and add nothing to its mass.
    for (const auto& part : damage->parts) EXPECT_TRUE(part->Rigid()->isKinematic()) << part->object().name();
}

INSTANTIATE_TEST_SUITE_P(Cars, DamageScenesTest, ::testing::ValuesIn(game_test::AuthoredCarNames()));

class DamagePiecesTest : public game_test::GameTest {};

TEST_F(DamagePiecesTest, TheVillageHasARepairStationAndKnockDownProps) {
    ASSERT_TRUE(platform::Scenes::loadImmediate("Village"));
    frames(1);
    EXPECT_EQ(runtime->findAllOfType<VEKO_RepairStation>().size(), 1u);
    EXPECT_GE(runtime->findAllOfType<VEKO_Prop>().size(), 3u);
}

TEST_F(DamagePiecesTest, TheDemoGroundHasASpikeStripAndASwingingHammer) {
    ASSERT_TRUE(platform::Scenes::loadImmediate("Demo"));
    frames(1);
    ASSERT_EQ(runtime->findAllOfType<VEKO_SpikeStrip>().size(), 1u);
    const auto hammers = runtime->findAllOfType<VEKO_CrashHammer>();
    ASSERT_EQ(hammers.size(), 1u);
    EXPECT_TRUE(hammers[0]->enabled()) << "the hammer found its joint";
    EXPECT_NE(runtime->findByName("Hinge_CrashHammer"), nullptr);
    const Vec3 start = hammers[0]->object().position();
    frames(100);
    const Vec3 now = hammers[0]->object().position();
    EXPECT_GT(Vec3::distance(start, now), 0.2f);                         // it swings
    EXPECT_LT(Vec3::distance(now, hammers[0]->hinge->position()), 3.6f); // on its hinge
}

} // namespace
