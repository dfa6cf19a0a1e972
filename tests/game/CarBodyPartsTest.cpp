// Every authored car carries its lamps, its in-car dashboard, its calipers
// and its openable parts, wired to the car.

#include "GameTest.h"

#include "Manager/VEKO.h"
#include "OpenDoor.h"
#include "VEKO_Caliper.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Visual_Dashboard.h"

#include "platform/core/Object.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"

#include <set>

namespace {

using platform::Object;
using platform::Vec3;
using LT = VEKO_Light::LightType;

// Each test runs once per template name. The parameter goes straight to the template loader, so a
// test holds for every listed car and must not rely on one car's dimensions.
class CarBodyPartsTest : public game_test::GameTest, public ::testing::WithParamInterface<std::string> {
protected:
    // Returns null when the template is missing, so callers must assert on the result before using
    // it. The ground is made first so the car has something to land on during the ten frames.
    VEKO_CarController* spawn() {
        ground();
        const Object* prototype = platform::Resources::loadTemplate(GetParam());
        if (!prototype) return nullptr;
        VEKO_CarController* car =
            VEKO::SpawnVKO(prototype, Vec3(0, 0.3f, 0), platform::Quat::identity(), true, true, false);
        frames(10);
        return car;
    }
};

TEST_P(CarBodyPartsTest, LampsDashboardCalipersAndDoorsAreWiredToTheCar) {
    VEKO_CarController* car = spawn();
    ASSERT_NE(car, nullptr);
    VEKO_Lights* lights = car->Lights();
    ASSERT_NE(lights, nullptr);
    // A set drops duplicates, so the counts below are 0 or 1: they prove that a lamp type is
    // present, not how many lamps have it. Two brake lights still count as 1.
    std::set<LT> types;
    for (const auto& l : lights->lights) {
        ASSERT_TRUE(l);
        types.insert(l->lightType);
        EXPECT_NE(l->GetLight(), nullptr) << l->object().name();
    }
    for (LT t : {LT::Headlight_LowBeam, LT::Headlight_HighBeam, LT::Brakelight, LT::Taillight, LT::Reverselight,
                 LT::IndicatorLeftLight, LT::IndicatorRightLight})
        EXPECT_EQ(types.count(t), 1u) << static_cast<int>(t);
    EXPECT_TRUE(lights->tailLightFound);
    EXPECT_EQ(lights->Headlights().size(), 4u);

    VEKO_OtherAddons* addons = car->OtherAddonsManager();
    ASSERT_NE(addons, nullptr);
    VEKO_Visual_Dashboard* dash = addons->_dashboard.get();
    ASSERT_NE(dash, nullptr);
    EXPECT_TRUE(dash->steeringWheel && dash->rPMDial.dial && dash->speedDial.dial && dash->rPMDial.text);
    EXPECT_TRUE(dash->lowBeam && dash->highBeam && dash->handBrake && dash->leftSignal && dash->rightBeam);

    const auto calipers = car->object().getComponentsInChildren<VEKO_Caliper>(true);
    EXPECT_EQ(calipers.size(), 4u);
    for (VEKO_Caliper* c : calipers) EXPECT_TRUE(c->enabled() && c->newPivot) << c->object().name();

    OpenDoor* doors = car->object().getComponentInChildren<OpenDoor>(true);
    ASSERT_NE(doors, nullptr);
    ASSERT_GE(doors->doors.size(), 2u);
    for (const OpenDoor::DoorData& d : doors->doors) {
        EXPECT_TRUE(d.door) << d.name;
        // A hard assert, because the next line dereferences the icon.
        ASSERT_TRUE(d.doorIcon) << d.name;
        EXPECT_EQ(d.doorIcon->name(), "OpenDoorIcon");
    }
    // Covers the spawn and its ten frames as well, so an error logged while the car sets itself up
    // fails here even if the parts above are wired.
    EXPECT_EQ(log.count(platform::LogLevel::Error), 0u);
}

TEST_P(CarBodyPartsTest, ARayFindsEachDoorIconButTheIconsTouchNothing) {
    VEKO_CarController* car = spawn();
    ASSERT_NE(car, nullptr);
    OpenDoor* doors = car->object().getComponentInChildren<OpenDoor>(true);
    ASSERT_NE(doors, nullptr);
    platform::PhysicsWorld& world = platform::PhysicsWorld::of(*car->object().scene());
    for (const OpenDoor::DoorData& d : doors->doors) {
        const Vec3 icon = d.doorIcon->position();
        // Starts left of, above and behind the icon. The offset is about 3.74 m long (the root of
        // 9 + 4 + 1), well inside the 10 m limit of the cast.
        const Vec3 from = icon + Vec3(-3, 2, -1);
        platform::RaycastHit hit;
        // Collide lets the ray report trigger colliders too; the default mask means the icon must
        // also sit on a layer that ordinary raycasts see.
        ASSERT_TRUE(world.raycast(from, icon - from, hit, 10.0f, platform::Layers::kDefaultRaycastMask,
                                  platform::TriggerInteraction::Collide))
            << d.name;
        // Compares the object itself, so a hit on the door or body panel fails.
        EXPECT_EQ(hit.object(), d.doorIcon.get()) << d.name;
    }
    // The car rests on its wheels as before: the icons do not hold it up or push it.
    frames(50);
    EXPECT_LT(car->absoluteSpeed(), 0.5f);
}

TEST_P(CarBodyPartsTest, OpeningSwingsTheDoorOutwardsAndLiftsOrDropsTheTrunkAwayFromTheBody) {
    VEKO_CarController* car = spawn();
    ASSERT_NE(car, nullptr);
    OpenDoor* doors = car->object().getComponentInChildren<OpenDoor>(true);
    ASSERT_NE(doors, nullptr);
    // The test indexes entries 0 and 1 directly and relies on their order: driver's door first,
    // trunk second.
    ASSERT_GE(doors->doors.size(), 2u);
    const Object& body = car->object();
    // The far edge of each part in the car's frame: the child mesh's bounds centre.
    auto farEdge = [&](const OpenDoor::DoorData& d) {
        const Object* door = d.door.get();
        // Doubling the child's offset from the hinge reaches the far edge: a centre 0.5 m away
        // gives a point 1 m away. Converting back to the body's frame keeps the car's own movement
        // out of the comparison.
        return body.inverseTransformPoint(door->transformPoint(door->child(0)->localPosition() * 2.0f));
    };
    const Vec3 doorClosed = farEdge(doors->doors[0]);
    const Vec3 trunkClosed = farEdge(doors->doors[1]);
    // Both parts start in the same frame and share the 15 frames below, so each must have moved at
    // least 0.3 m by then.
    doors->RequestToggle(0);
    doors->RequestToggle(1);
    frames(15);
    const Vec3 doorOpen = farEdge(doors->doors[0]);
    const Vec3 trunkOpen = farEdge(doors->doors[1]);
    // Left is negative x: an edge at -0.8 when closed must end below -1.1.
    EXPECT_LT(doorOpen.x, doorClosed.x - 0.3f) << "the driver's door swings out to the left";
    // A lid lifts its free end; a tailgate drops its top behind the car.
    EXPECT_TRUE(trunkOpen.y > trunkClosed.y + 0.3f || trunkOpen.z < trunkClosed.z - 0.3f)
        << trunkClosed.y << " -> " << trunkOpen.y << ", z " << trunkClosed.z << " -> " << trunkOpen.z;
    // Measured from the car's origin, not from the ground plane.
    EXPECT_GT(trunkOpen.y, 0.2f) << "not into the ground";
}

// A name added to this list gets all three tests.
INSTANTIATE_TEST_SUITE_P(Cars, CarBodyPartsTest, ::testing::ValuesIn(game_test::AuthoredCarNames()));

} // namespace
