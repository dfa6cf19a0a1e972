// Waypoint loops (smoothing, placing on the ground) and brake zones (the
// car's position, not any touching collider, puts it in a zone).

#include "AITestSupport.h"

#include "AI/VEKO_AIBrakeZone.h"
#include "AI/VEKO_AIBrakeZonesContainer.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/physics/Collider.h"

#include <string>
#include <vector>

namespace {

using namespace ai_test;
using platform::Object;
using platform::Vec3;

// No set-up of its own: each test asks for the ground it needs, and only the one that spawns a
// driver also builds the navigation mesh.
class AIWaypointsTest : public AITest {};

TEST_F(AIWaypointsTest, SmoothingRebuildsTheLoopThroughTheOldPoints) {
    const std::vector<Vec3> old = {Vec3(0, 0, 0), Vec3(40, 0, 0), Vec3(40, 0, 40), Vec3(0, 0, 40)};
    VEKO_AIWaypointsContainer* c = loop({old[0], old[1], old[2], old[3]});
    frames(1);
    ASSERT_EQ(c->waypoints.size(), 4u);
    c->SmoothWaypoints();
    // Four old points make four stretches, the one from the last corner back to the first
    // included, with five points each. Old corner k therefore lands at index 5k, so corner 3 is at
    // 15 and indices 16 to 19 close the loop.
    ASSERT_EQ(c->waypoints.size(), 20u);
    EXPECT_EQ(c->object().childCount(), 20u) << "the old markers are gone";
    for (size_t i = 0; i < c->waypoints.size(); ++i) {
        ASSERT_NE(c->waypoints[i].get(), nullptr);
        EXPECT_EQ(c->waypoints[i]->object().name(), "VEKO_Waypoint_" + std::to_string(i));
    }
    for (size_t k = 0; k < old.size(); ++k)
        EXPECT_LT(Vec3::distance(c->waypoints[k * 5]->object().position(), old[k]), 1e-4f) << k;
    // Between two corners the curve bulges outward of the square's edge.
    EXPECT_LT(c->waypoints[2]->object().position().z, 0.0f);
    // Gathering again must find the same twenty, neither listing a marker twice nor bringing back
    // an old one.
    c->GetAllWaypoints();
    EXPECT_EQ(c->waypoints.size(), 20u);
}

TEST_F(AIWaypointsTest, SmoothingNeedsTwoPointsAndASubdivision) {
    VEKO_AIWaypointsContainer* one = loop({Vec3(1, 0, 1)});
    frames(1);
    one->SmoothWaypoints();
    EXPECT_EQ(one->waypoints.size(), 1u);
    VEKO_AIWaypointsContainer* two = loop({Vec3(0, 0, 0), Vec3(10, 0, 0)});
    frames(1);
    // Zero points per stretch would replace the loop with an empty one, so the call has to leave
    // both markers in place.
    two->smoothingSubdivisions = 0;
    two->SmoothWaypoints();
    EXPECT_EQ(two->waypoints.size(), 2u) << "nothing destroyed for a curve of no points";
}

TEST_F(AIWaypointsTest, PlacingMovesOnlyWaypointsWithinTheShortRayOfTheGround) {
    ground(); // top at y = 0
    struct Row {
        float height, expected;
    };
    // A marker 0.1 m over or under the surface ends up 1 m above it, while one 0.5 m away on
    // either side keeps its height. The reach between those two distances is not pinned down here.
    const std::vector<Row> rows = {{0.1f, 1.0f}, {-0.1f, 1.0f}, {0.5f, 0.5f}, {-0.5f, -0.5f}};
    VEKO_AIWaypointsContainer* c = loop({Vec3(0, rows[0].height, 0), Vec3(5, rows[1].height, 0),
                                         Vec3(10, rows[2].height, 0), Vec3(15, rows[3].height, 0)});
    frames(1);
    c->PlaceWaypointsAboveGround();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_NEAR(c->waypoints[i]->object().position().y, rows[i].expected, 1e-3f) << rows[i].height;
}

TEST_F(AIWaypointsTest, AZoneCapsACarWhosePositionIsInsideIt) {
    navGround();
    VEKO_CarController* car = spawn("CityHatch", Vec3(0, 0.5f, 0));
    ASSERT_NE(car, nullptr);
    VEKO_AI* ai = addAI(*car, VEKO_AI::BehaviourType::FollowWaypoints);
    ASSERT_EQ(car->OtherAddonsManager()->AI(), ai);

    Object* zones = runtime->createObject("Zones");
    Object* zoneObject = runtime->activeScene().createObject("Zone", zones);
    auto* box = zoneObject->addComponent<platform::BoxCollider>();
    // As a trigger the box reports the overlap without pushing the car; a solid one would collide
    // with it.
    box->setTrigger(true);
    box->size = Vec3(10, 4, 10);
    auto* zone = zoneObject->addComponent<VEKO_AIBrakeZone>();
    zone->targetSpeed = 30.0f;
    auto* container = zones->addComponent<VEKO_AIBrakeZonesContainer>();
    container->GetAllBrakeZones();
    ASSERT_EQ(container->brakeZones.size(), 1u);

    // Only the car's front reaches into the zone: no cap.
    zoneObject->setPosition(Vec3(0, 1, 6.5f));
    frames(5);
    EXPECT_EQ(ai->currentBrakeZone.get(), nullptr);

    // Now the box spans z = -5 to 5 and holds the car's position. The frames after each move let
    // the physics notice the new overlap before the cap is read.
    zoneObject->setPosition(Vec3(0, 1, 0));
    frames(5);
    EXPECT_EQ(ai->currentBrakeZone.get(), zone);

    zoneObject->setPosition(Vec3(0, 1, 50));
    frames(5);
    EXPECT_EQ(ai->currentBrakeZone.get(), nullptr) << "leaving clears the cap";
}

TEST_F(AIWaypointsTest, ZonesAreMovedWhereRaysDoNotSeeThem) {
    Object* zones = runtime->createObject("Zones");
    // The parent stays inactive while the zone is added and listed by hand, so the list is already
    // filled when activation starts the container.
    zones->setActive(false);
    Object* zoneObject = runtime->activeScene().createObject("Zone", zones);
    auto* box = zoneObject->addComponent<platform::BoxCollider>();
    box->setTrigger(true);
    auto* zone = zoneObject->addComponent<VEKO_AIBrakeZone>();
    auto* container = zones->addComponent<VEKO_AIBrakeZonesContainer>();
    container->brakeZones.emplace_back(zone);
    zones->setActive(true);
    // Read with no frame in between: the layer must be set by the time activation returns.
    EXPECT_EQ(zoneObject->layer(), platform::Layers::kIgnoreRaycast);
}

} // namespace
