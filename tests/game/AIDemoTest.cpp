// AI cars on the real physics: lapping the demo loop, a chaser closing in,
// a parked car steered around, and a car handed back to the keyboard.

#include "AITestSupport.h"

#include "AI/VEKO_AIRaceStats.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/input/InputSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace ai_test;
using platform::Object;
using platform::Vec3;
using Behaviour = VEKO_AI::BehaviourType;

class AIDemoTest : public AITest {
protected:
    // Null both when no object has the name and when the object has no car controller; the tests
    // assert on it before use.
    VEKO_CarController* demoCar(const char* name) {
        Object* o = runtime->findByName(name);
        return o ? o->getComponent<VEKO_CarController>() : nullptr;
    }
    // Call after the scene is loaded, since the loop is looked up in the running scene. The mask
    // chooses which layers count as wall contacts.
    VEKO_AIRaceStats* stats(VEKO_CarController& car, uint32_t contactLayers) {
        auto* s = car.object().addComponent<VEKO_AIRaceStats>();
        s->loop = runtime->findFirstOfType<VEKO_AIWaypointsContainer>(true);
        s->wallLayers = contactLayers;
        return s;
    }
    // Distance on the ground plane; height is left out, so a car bobbing on its suspension does
    // not change it.
    static float flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(AIDemoTest, AnAICarLapsTheDemoLoopOnTheRoadWithoutTouchingAWall) {
    ASSERT_TRUE(platform::Scenes::loadImmediate("Demo"));
    VEKO_CarController* car = demoCar("AI_Car_1");
    ASSERT_NE(car, nullptr);
    VEKO_AIRaceStats* s = stats(*car, platform::Layers::maskOf("VEKO_Obstacle"));
    float worst = 0.0f;
    const bool lapped = runUntil(
        [&] {
            // Sampled at each check of the condition, so the worst value covers the whole lap and
            // not just its end. A loop length of zero is skipped, as there is no line to measure
            // from yet.
            if (s->loopLength() > 0.0f) worst = std::max(worst, s->DistanceToLoop(car->object().position()));
            return s->laps() >= 1;
        },
        200.0f);
    ASSERT_TRUE(lapped) << "progress " << s->progress << " of " << s->loopLength() << " m";
    EXPECT_LT(worst, s->roadHalfWidth) << "furthest from the loop line, m";
    // Compared with exactly zero, so any time counted off the road fails the test.
    EXPECT_EQ(s->offRoadSeconds, 0.0f);
    EXPECT_EQ(s->wallContacts, 0);
    EXPECT_GT(s->averageSpeed(), 40.0f);
}

TEST_F(AIDemoTest, AChaserClosesInOnTheCarAhead) {
    ASSERT_TRUE(platform::Scenes::loadImmediate("Demo"));
    VEKO_CarController* lead = demoCar("AI_Car_1");
    VEKO_CarController* chaser = demoCar("AI_Car_2");
    ASSERT_TRUE(lead && chaser);
    VEKO_AI* ai = chaser->OtherAddonsManager()->AI();
    ASSERT_NE(ai, nullptr);
    ai->behaviour = Behaviour::ChaseTarget;
    ai->target = &lead->object();
    const float start = flat(lead->object().position(), chaser->object().position());
    float closest = start;
    // The result is ignored on purpose: 12 m only ends the run early, while the verdict is the
    // halved gap. From 60 m, a closest approach of 29 m passes even though the run lasts the full
    // 120 s.
    runUntil(
        [&] {
            closest = std::min(closest, flat(lead->object().position(), chaser->object().position()));
            return closest < 12.0f;
        },
        120.0f);
    EXPECT_LT(closest, 0.5f * start) << "started " << start << " m behind";
}

TEST_F(AIDemoTest, AParkedCarOnThePathIsSteeredAroundNotHit) {
    navGround();
    // Stands at x 0 on the straight line between the waypoints at z 0 and z 100, with 170 m of
    // run-up for the other car, so driving straight on would hit it.
    VEKO_CarController* parked = spawn("CityHatch", Vec3(0, 0.5f, 20), 0.0f, false);
    VEKO_CarController* car = spawn("CityHatch", Vec3(0, 0.5f, -150));
    ASSERT_TRUE(parked && car);
    loop({Vec3(0, 0, -100), Vec3(0, 0, 0), Vec3(0, 0, 100), Vec3(0, 0, 180)});
    VEKO_AI* ai = addAI(*car, Behaviour::FollowWaypoints, true);
    auto* avoidance = ai->object().getComponent<VEKO_AIDynamicObstacleAvoidance>();
    avoidance->detectionRadius = 40.0f;
    avoidance->predictionTime = 1.5f;
    auto* contacts = car->object().addComponent<VEKO_AIRaceStats>();
    // Here the stats component serves as a contact counter for cars: the mask holds the vehicle
    // layer, so wallContacts counts touches with vehicles. No loop is set, since only the contacts
    // are read.
    contacts->wallLayers = platform::Layers::maskOf("VEKO_Vehicle");
    float closest = 1e9f, speedPassing = 0.0f;
    const bool passed = runUntil(
        [&] {
            const float d = flat(car->object().position(), parked->object().position());
            // Both assignments belong to the if, so the speed kept is the one at the closest
            // point, not the one at the end of the run.
            if (d < closest) closest = d, speedPassing = car->speed;
            // Done once the car is 10 m beyond the parked one, at z 30 if that has not moved.
            return car->object().position().z > parked->object().position().z + 10.0f;
        },
        60.0f);
    ASSERT_TRUE(passed) << "car at z " << car->object().position().z;
    EXPECT_EQ(contacts->wallContacts, 0) << "closest " << closest << " m";
    // Measured between the two objects' positions, so it is not the gap between the bodies.
    EXPECT_GT(closest, 2.0f);
    EXPECT_GT(speedPassing, 10.0f) << "passed, not crept by";
    EXPECT_LT(parked->Rigid()->velocity().magnitude(), 0.5f) << "the parked car was not pushed";
}

TEST_F(AIDemoTest, DisablingTheAIHandsTheCarToTheKeyboard) {
    navGround();
    VEKO_CarController* car = spawn("CityHatch", Vec3(0, 0.5f, -100));
    ASSERT_NE(car, nullptr);
    loop({Vec3(0, 0, 0), Vec3(0, 0, 100)});
    VEKO_AI* ai = addAI(*car, Behaviour::FollowWaypoints);
    // The AI must first be seen driving, or the later checks could pass with a car that never
    // moved under it.
    ASSERT_TRUE(runUntil([&] { return car->speed > 30.0f; }, 20.0f));
    ai->setEnabled(false);
    frames(50, kStep); // nobody at the wheel: the car coasts
    const float coasting = car->speed;
    // The wait ended just above 30, so staying below 40 shows that nothing kept accelerating the
    // car.
    EXPECT_LT(coasting, 40.0f);
    platform::InputSystem::instance().keyboard().setKey("w", true);
    frames(150, kStep);
    EXPECT_GT(car->throttleInput_P, 0.5f);
    EXPECT_GT(car->speed, coasting + 10.0f) << "the key drives the car";
    // The checks above are EXPECTs, which do not return, so the key is released even when one of
    // them fails.
    platform::InputSystem::instance().keyboard().setKey("w", false);
}

} // namespace

namespace {

// A closed road on open ground: two 80 m straights joined by two 60 m ones
// through four bends of the given radius, as a smoothed line of waypoints
// about 3 m apart, anticlockwise from above, starting on the first straight.
std::vector<Vec3> RoundedLoop(float radius) {
    std::vector<Vec3> points;
    // Bend centres. Straights run between neighbouring centres shifted outwards by the radius, so
    // they stay 80 m and 60 m long whatever the radius is.
    const Vec3 centres[4] = {Vec3(30, 0, 40), Vec3(-30, 0, 40), Vec3(-30, 0, -40), Vec3(30, 0, -40)};
    // Each bend turns 90 degrees and ends at the angle where the next begins, so the straights
    // meet the bends without a kink. With radius 12, the first goes from (42, 40) to (30, 52) in x
    // and z.
    const float starts[4] = {0.0f, 90.0f, 180.0f, 270.0f}; // degrees, anticlockwise from +x
    for (int c = 0; c < 4; ++c) {
        // The straight into the bend: from the last bend's end to this one's start.
        const float a0 = starts[c] * platform::math::DEG2RAD;
        const Vec3 begin = centres[c] + Vec3(std::cos(a0), 0, std::sin(a0)) * radius;
        // The first bend has no predecessor yet; the straight leading into it is added after the
        // loop.
        if (!points.empty()) {
            const Vec3 from = points.back();
            const int n = static_cast<int>(Vec3::distance(from, begin) / 3.0f);
            // Runs from 1 to n - 1 because the bends supply both end points; including them would
            // double a waypoint. An 80 m straight gives n = 26 and 25 points between.
            for (int i = 1; i < n; ++i) points.push_back(Vec3::lerp(from, begin, static_cast<float>(i) / n));
        }
        // Steps along the quarter circle: radius 12 has an arc of 18.8 m and gets 6, radius 25 has
        // 39.3 m and gets 13. The minimum of 3 keeps very tight bends round.
        const int n = std::max(3, static_cast<int>(radius * platform::math::PI * 0.5f / 3.0f));
        for (int i = 0; i <= n; ++i) {
            const float a = a0 + static_cast<float>(i) / n * platform::math::PI * 0.5f;
            points.push_back(centres[c] + Vec3(std::cos(a), 0, std::sin(a)) * radius);
        }
    }
    // Closes the road from the last bend's end to the first bend's start, again without repeating
    // either point.
    const Vec3 from = points.back(), to = points.front();
    const int n = static_cast<int>(Vec3::distance(from, to) / 3.0f);
    for (int i = 1; i < n; ++i) points.push_back(Vec3::lerp(from, to, static_cast<float>(i) / n));
    for (Vec3& p : points) p.y = 0.5f;
    return points;
}

// On open ground the planned path is straight, so the corner speed comes
// from the bends of the waypoint line: both cars keep to the road round
// tight and wide bends.
TEST_F(AIDemoTest, OnOpenGroundTheBendsOfTheLoopSetTheCornerSpeed) {
    for (const char* carName : {"CityHatch", "RanchPickup"}) {
        for (float radius : {12.0f, 25.0f}) {
            SCOPED_TRACE(testing::Message() << carName << " bends of " << radius << " m");
            // Sets the fixture up afresh for each pairing of car and radius, so none starts with
            // the previous one's objects. The framework's own SetUp and TearDown pair with the
            // first and last of these calls.
            TearDown();
            SetUp();
            navGround();
            const std::vector<Vec3> line = RoundedLoop(radius);
            platform::Object* container = runtime->createObject("Waypoints");
            for (size_t i = 0; i < line.size(); ++i) {
                std::string name = "W";
                name += std::to_string(i);
                platform::Object* w = runtime->activeScene().createObject(name, container);
                w->setPosition(line[i]);
                w->addComponent<VEKO_Waypoint>();
            }
            auto* loopLine = container->addComponent<VEKO_AIWaypointsContainer>();
            // On the straight that leads into the first bend, heading along it.
            const Vec3 start = line[line.size() - 4];
            const Vec3 ahead = line.front() - start;
            // The angle is measured from +z towards +x, hence x before z. This straight runs along
            // +z, so the heading comes out at about 0 degrees.
            VEKO_CarController* car = spawn(carName, start, std::atan2(ahead.x, ahead.z) * platform::math::RAD2DEG);
            ASSERT_NE(car, nullptr);
            VEKO_AI* ai = addAI(*car, Behaviour::RaceWaypoints);
            ai->waypointsContainer = loopLine;
            // Waypoints count as reached well inside the bends' radius, or the
            // aim cuts across them.
            ai->waypointReachThreshold = 6.0f;
            auto* s = car->object().addComponent<VEKO_AIRaceStats>();
            s->loop = loopLine;
            s->roadHalfWidth = 3.0f;
            float worst = 0.0f;
            const bool lapped = runUntil(
                [&] {
                    if (s->loopLength() > 0.0f) worst = std::max(worst, s->DistanceToLoop(car->object().position()));
                    // On the second lap the first bend is met at running speed, not from the start
                    // a few metres before it.
                    return s->laps() >= 2;
                },
                240.0f);
            // A failed ASSERT leaves the whole test, so the remaining pairings are not run.
            ASSERT_TRUE(lapped) << "progress " << s->progress << " of " << s->loopLength() << " m";
            std::printf("%s, bends of %.0f m: %.2f m off the line at worst, %.1f km/h average\n", carName, radius, worst,
                        s->averageSpeed());
            // Stricter than the 3 m half width, which only decides when time counts as off the
            // road.
            EXPECT_LT(worst, 2.0f);
            EXPECT_EQ(s->offRoadSeconds, 0.0f);
        }
    }
}

} // namespace
