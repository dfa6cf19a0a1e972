// The navigation mesh baked from colliders and the agent that plans on it,
// on small scenes built in code.

#include "TestRuntime.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainCollider.h"

#include <cmath>
#include <vector>

using namespace platform;

namespace {

// Each test lays out colliders, gets a mesh baked over them and then asks either the mesh or an
// agent for corners. Every scene comes from the runtime, so a collider left over from one step
// counts as ground in the next.
class NavigationTest : public testing_support::RuntimeTest {
protected:
    // The collider is centred on position and size is its full extent: centre y -0.5 with height 1
    // puts the top at 0.
    Object* box(const char* name, Vec3 position, Vec3 size, int layer = 0) {
        Object* o = runtime->createObject(name);
        o->setPosition(position);
        o->setLayer(layer);
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }
    // 100 m square ground, top at y = 0.
    void ground(int layer = 0) { box("Ground", Vec3(0, -0.5f, 0), Vec3(100, 1, 100), layer); }
    NavMesh& mesh() { return runtime->activeScene().system<NavMesh>(); }

    // An empty path or a single corner has no segment and gives 0.
    static float pathLength(const std::vector<Vec3>& c) {
        float length = 0.0f;
        for (size_t i = 1; i < c.size(); ++i) length += Vec3::distance(c[i - 1], c[i]);
        return length;
    }
    // Height is left out because queries start above the ground, at y = 0.5 for instance, while
    // corners lie on it.
    static float distanceXZ(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
    // An agent on open ground that plans but does not move its object.
    NavMeshAgent* standingAgent(Object*& object) {
        ground();
        object = runtime->createObject("Agent");
        // Nothing here calls build(): the mesh has to come from this surface component, which
        // needs the ground in place and the frame below before an agent can plan.
        object->addComponent<NavMeshSurface>();
        auto* agent = object->addComponent<NavMeshAgent>();
        agent->updatePosition = false;
        frames(1);
        return agent;
    }
};

TEST_F(NavigationTest, OpenGroundGivesAStraightPathBetweenTheEnds) {
    ground();
    ASSERT_TRUE(mesh().build({}));
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh().calculatePath(Vec3(-30, 0.5f, -30), Vec3(30, 0.5f, 30), corners));
    // Just the start and the end: an extra corner would mean a bend where nothing stands in the
    // way.
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_LT(distanceXZ(corners.front(), Vec3(-30, 0, -30)), 0.5f);
    EXPECT_LT(distanceXZ(corners.back(), Vec3(30, 0, 30)), 0.5f);
    EXPECT_NEAR(corners.back().y, 0.0f, 0.5f) << "corners lie on the ground";
}

TEST_F(NavigationTest, AWallIsWalkedAroundWithTheAgentRadiusToSpare) {
    ground();
    // A wall across x = 0 from z = -30 to 30; the way round is past one of its ends.
    box("Wall", Vec3(0, 1, 0), Vec3(1, 2, 60), Layers::nameToLayer("Default"));
    NavMeshBuildSettings settings;
    ASSERT_TRUE(mesh().build(settings));
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh().calculatePath(Vec3(-10, 0.5f, 0), Vec3(10, 0.5f, 0), corners));
    ASSERT_GE(corners.size(), 3u);
    // Straight across is 20 m. Past an end, each leg is at least sqrt(10² + 30²) = 31.6 m, so
    // about 63 m in all.
    EXPECT_GT(pathLength(corners), 60.0f) << "around an end, not through";
    for (const Vec3& c : corners) {
        // Picks the corners level with the wall, whose half thickness is 0.5. Those must lie past
        // its end at |z| = 30 by the agent radius, less one cell for the grid's rounding.
        if (std::fabs(c.x) < 0.5f + settings.agentRadius - 0.3f) {
            EXPECT_GT(std::fabs(c.z), 30.0f + settings.agentRadius - settings.cellSize) << "corner at " << c.z;
        }
    }
}

TEST_F(NavigationTest, OnlyStaticCollidersOnTheMaskedLayersCount) {
    const int ignored = 12;
    ground(ignored);
    NavMeshBuildSettings settings;
    // The ground is the only collider so far, so masking out its layer leaves nothing to bake and
    // the build must fail.
    settings.layerMask = Layers::kDefaultRaycastMask & ~Layers::maskOf(ignored);
    EXPECT_FALSE(mesh().build(settings));
    EXPECT_FALSE(mesh().hasMesh());

    // A moving body is not ground either.
    Object* raft = box("Raft", Vec3(0, -0.5f, 0), Vec3(100, 1, 100));
    raft->addComponent<Rigidbody>()->setKinematic(true);
    EXPECT_FALSE(mesh().build(settings));
}

TEST_F(NavigationTest, TerrainAndTriangleMeshesAreGround) {
    Object* t = runtime->createObject("Terrain");
    // The terrain extends from its object's corner, so -50 with a size of 100 centres it on the
    // origin.
    t->setPosition(Vec3(-50, 0, -50));
    auto* terrain = t->addComponent<TerrainCollider>();
    terrain->resolution = 11;
    terrain->size = Vec3(100, 4, 100);
    terrain->heights.assign(121, 0.0f);
    // Heights are fractions of size.y, stored row by row with col along x: the last column is 0.05
    // * 4 = 0.2 m high.
    for (int row = 0; row < 11; ++row)
        for (int col = 0; col < 11; ++col) terrain->heights[row * 11 + col] = 0.05f * col / 10.0f; // gentle slope
    ASSERT_TRUE(mesh().build({}));
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh().calculatePath(Vec3(-40, 0.5f, 0), Vec3(40, 0.7f, 0), corners));
    // x = 40 is (40 + 50) / 100 = 0.9 of the way up a 0.2 m rise.
    EXPECT_NEAR(corners.back().y, 0.2f * 0.9f, 0.4f) << "the far end is up the slope";

    // Removed at once, or the next build would still find the terrain and prove nothing about the
    // triangles.
    runtime->destroyImmediate(t);
    Object* m = runtime->createObject("Mesh");
    auto* tris = m->addComponent<MeshCollider>();
    // A 60 m quad, wound face-down on purpose: either side up is ground.
    tris->vertices = {Vec3(-30, 0, -30), Vec3(30, 0, -30), Vec3(30, 0, 30), Vec3(-30, 0, 30)};
    tris->triangles = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh().build({}));
    EXPECT_TRUE(mesh().calculatePath(Vec3(-20, 0.5f, -20), Vec3(20, 0.5f, 20), corners));
}

TEST_F(NavigationTest, WithoutAMeshAnAgentHasNoPathAndNothingBreaks) {
    ground(); // colliders, but nobody built a mesh
    Object* o = runtime->createObject("Agent");
    auto* agent = o->addComponent<NavMeshAgent>();
    EXPECT_FALSE(agent->setDestination(Vec3(10, 0, 10)));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_TRUE(agent->corners().empty());
    // The agent must also get through its updates with neither mesh nor path.
    frames(3);
    std::vector<Vec3> corners;
    EXPECT_FALSE(mesh().calculatePath(Vec3(0, 0, 0), Vec3(1, 0, 1), corners));
    Vec3 onMesh;
    EXPECT_FALSE(mesh().samplePosition(Vec3(0, 0, 0), 5.0f, onMesh));
}

TEST_F(NavigationTest, AgentPlansFromItsSimulatedPositionAndWalksOnlyWhenAllowed) {
    Object* o = nullptr;
    NavMeshAgent* agent = standingAgent(o);
    ASSERT_TRUE(agent->setDestination(Vec3(20, 0, 0)));
    // No frame runs between this and the checks, so the path must be planned again from the new
    // position at once, though the object itself is still at the origin.
    agent->setNextPosition(Vec3(-20, 0.5f, 0));
    ASSERT_TRUE(agent->hasPath());
    EXPECT_LT(distanceXZ(agent->corners().front(), Vec3(-20, 0, 0)), 0.5f);
    frames(20);
    EXPECT_EQ(o->position(), Vec3::zero()) << "position updates off: the object stays";

    agent->updatePosition = true;
    agent->speed = 10.0f;
    frames(300);
    EXPECT_LT(distanceXZ(o->position(), Vec3(20, 0, 0)), 0.5f);
}

// A standing agent given a new destination plans to it, not along the path it had.
TEST_F(NavigationTest, AStandingAgentReplansForEveryNewDestination) {
    Object* o = nullptr;
    NavMeshAgent* agent = standingAgent(o);
    // The repeated target checks that asking again for the same place still succeeds and leaves a
    // path.
    const Vec3 targets[] = {Vec3(20, 0, 0), Vec3(-15, 0, 25), Vec3(-15, 0, 25), Vec3(0, 0, -30)};
    for (const Vec3& target : targets) {
        ASSERT_TRUE(agent->setDestination(target));
        ASSERT_TRUE(agent->hasPath());
        EXPECT_LT(distanceXZ(agent->corners().back(), target), 0.5f)
            << "to " << target.x << ", " << target.z;
        EXPECT_LT(distanceXZ(agent->corners().front(), Vec3::zero()), 0.5f) << "from where it stands";
        frames(5);
    }
}

} // namespace
