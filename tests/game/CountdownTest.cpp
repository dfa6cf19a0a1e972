// The countdown level: clock text and colour, the arrow, the stars of an
// arrival and the failure at 0, with a stand-in for the end panels.

#include "GameTest.h"
#include "LevelEndPanelStub.h"

#include "Levels/Countdown/CountdownFinish.h"
#include "Levels/Countdown/CountdownManager.h"
#include "Levels/Countdown/CountdownSettings.h"
#include "Manager/VEKO_SceneManager.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

// Drives the countdown level frame by frame and checks what the player would see and what the end
// panel receives. A test builds a small scene, advances the clock in fixed steps, then either
// reports an arrival or lets the time run out. The stub panel records the calls it gets, so a
// result is read from its counters and amounts, while time scale and audio pause show whether the
// level really ended. Parts can be left out of the scene to reach the warning paths.
class CountdownTest : public game_test::GameTest {
protected:
    // Creates the parts before the manager, whose first frame looks for them. The destination is
    // 50 m from the origin (30, 40 on the ground). Passing false leaves out the panel or the
    // settings.
    void Scene(bool withPanel = true, bool withSettings = true) {
        if (withPanel) panel = runtime->createObject("SingleplayerManager")->addComponent<LevelEndPanelStub>();
        if (withSettings) settings = runtime->createObject("Level1")->addComponent<CountdownSettings>();
        destination = runtime->createObject("Destination");
        destination->setTag(CountdownManager::kDestinationTag);
        destination->setPosition(Vec3(30, 0, 40));
        manager = runtime->createObject("CountdownManager")->addComponent<CountdownManager>();
        manager->yourTime = runtime->createObject("Clock")->addComponent<ui::Text>();
        manager->distanceTarget = runtime->createObject("Distance")->addComponent<ui::Text>();
        manager->arrow = runtime->createObject("Arrow");
        // A frame of zero length lets the manager start without using up any time, so the clock
        // still reads the full 86.4 s.
        frames(1, 0.0f);
    }
    LevelEndPanelStub* panel = nullptr;
    CountdownSettings* settings = nullptr;
    CountdownManager* manager = nullptr;
    Object* destination = nullptr;
};

TEST_F(CountdownTest, ClockTextAndItsRedPulse) {
    EXPECT_EQ(CountdownManager::ClockText(86.4f), "01:26:40");
    EXPECT_EQ(CountdownManager::ClockText(0.0f), "00:00:00");
    EXPECT_EQ(CountdownManager::ClockText(9.99f), "00:09:99");
    // The pulse begins at exactly 10 s left: 10.01 is still white, while 10.0 at the same moment
    // is half way to red.
    EXPECT_EQ(CountdownManager::ClockColor(10.01f, 0.25f), Color::white());
    EXPECT_EQ(CountdownManager::ClockColor(10.0f, 0.25f), Color(1, 0.5f, 0.5f, 1)); // ping-pong of 0.5
    EXPECT_EQ(CountdownManager::ClockColor(3.0f, 0.5f), Color(1, 0, 0, 1));         // full red once a second
    EXPECT_EQ(CountdownManager::ClockColor(3.0f, 1.0f), Color::white());
}

TEST_F(CountdownTest, StarsAndBonusOfAnArrival) {
    struct Case {
        float used; // s of a level with T = 60
        int stars;
    };
    // Both band limits belong to the better result: up to 60 s gives 3 stars, up to 72 s (1.2
    // times T) gives 2, and later arrivals give 1.
    for (const Case c : {Case{60.0f, 3}, Case{60.01f, 2}, Case{72.0f, 2}, Case{72.01f, 1}, Case{86.4f, 1}})
        EXPECT_EQ(CountdownManager::StarsFor(c.used, 60.0f), c.stars) << c.used;
    Scene();
    EXPECT_FLOAT_EQ(manager->CurrentTime(), 86.4f);
    EXPECT_EQ(manager->yourTime.get()->text, "01:26:40");
    frames(300, 0.1f); // 30 s used
    manager->LevelFinished();
    EXPECT_EQ(panel->finishes, 1);
    EXPECT_EQ(panel->stars, 3);
    EXPECT_EQ(panel->income, 500);
    EXPECT_EQ(panel->bonus, 200);
    // The tolerance covers the rounding error that 300 additions of 0.1 build up: 86.4 - 30 =
    // 56.4.
    EXPECT_NEAR(manager->TimeRemaining(), 56.4f, 1e-3f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::paused());
    manager->LevelFinished(); // a second entry is ignored
    EXPECT_EQ(panel->finishes, 1);
}

TEST_F(CountdownTest, SecondStarBandPaysOneHundred) {
    Scene();
    // 65 s lies between 60 and 72, so the arrival falls in the two-star band.
    frames(650, 0.1f); // 65 s used
    manager->LevelFinished();
    EXPECT_EQ(panel->stars, 2);
    EXPECT_EQ(panel->bonus, 100);
}

TEST_F(CountdownTest, RunningOutFailsOnceAndAnArrivalAfterwardsIsIgnored) {
    Scene();
    // Stops 0.1 s short of the limit. Rounding could put the zero on either side of frame 864, so
    // the next step takes two frames instead of one.
    frames(863, 0.1f); // 86.3 s of 86.4: not yet
    EXPECT_EQ(panel->failures, 0);
    EXPECT_TRUE(manager->isTimeRunning);
    frames(2, 0.1f); // the clock reaches zero on this side of 86.5 s
    EXPECT_EQ(panel->failures, 1);
    EXPECT_EQ(manager->yourTime.get()->text, "00:00:00");
    EXPECT_FALSE(manager->isTimeRunning);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    manager->LevelFinished();
    EXPECT_EQ(panel->finishes, 0);
}

TEST_F(CountdownTest, ArrowTurnsAtItsRateAndKeepsItsHeadingStraightAbove) {
    Scene();
    Object* car = runtime->createObject("Car");
    manager->target = car;
    destination->setPosition(Vec3(10, 0, 0));
    Object* arrow = manager->arrow.get();
    const Quat before = arrow->rotation();
    // One frame at 180 degrees a second turns the arrow 3.6 degrees, far less than the turn it
    // needs, so the rate itself is measured.
    frames(1, 0.02f);
    EXPECT_EQ(arrow->position(), Vec3(0, 2, 0));
    EXPECT_NEAR(Quat::angle(before, arrow->rotation()), 180.0f * 0.02f, 0.01f);
    EXPECT_EQ(manager->distanceTarget.get()->text, "10 m");
    // Two more seconds allow 360 degrees of turning, enough to reach the heading from any start.
    // The destination on +X has a yaw of 90, and the arrow adds 180 to it.
    frames(100, 0.02f);
    EXPECT_NEAR(Quat::angle(arrow->rotation(), Quat::euler(260, 90 + 180, 0)), 0.0f, 0.05f);

    destination->setPosition(Vec3(0.02f, 12.5f, 0)); // horizontal offset under the threshold
    const Quat held = arrow->rotation();
    frames(5, 0.02f);
    EXPECT_EQ(arrow->rotation(), held);
    // The distance includes height: with 0.02 m sideways it is about 12.50002 m, just over the
    // half, so it rounds up to 13.
    EXPECT_EQ(manager->distanceTarget.get()->text, "13 m");
    destination->setPosition(Vec3(0, 12.5f, 0));
    frames(1, 0.02f);
    EXPECT_EQ(manager->distanceTarget.get()->text, "12 m"); // 12.5 rounds to even
}

TEST_F(CountdownTest, MissingPartsAreReportedAndNoSceneManagerIsMade) {
    Scene(false, false);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "CountdownManager: VEKO_SceneManager.Instance nu a fost găsit."));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "CountdownManager: CountdownSettings nu a fost găsit."));
    // Existing only looks, so a null here proves that the manager's own search did not create the
    // singleton.
    EXPECT_EQ(VEKO_SceneManager::Existing(), nullptr);
    EXPECT_FALSE(manager->isTimeRunning);
    manager->LevelFinished(); // without settings an arrival does nothing
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(CountdownTest, ScenelessEndsWarnThatTheControllerIsMissing) {
    Scene(false);
    VEKO_SceneManager::Instance();
    runtime->createObject("Ground"); // keeps the scene non-empty
    // Settings are present this time, so the arrival gets as far as the search for the panel's
    // object and warns there.
    manager->LevelFinished();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "CountdownManager: SingleplayerManager nu a fost găsit."));
}

TEST_F(CountdownTest, DestinationTriggerCountsOnlyTheCarLayers) {
    Scene();
    Object* zone = runtime->createObject("DestinationZone");
    auto* finish = zone->addComponent<CountdownFinish>();
    finish->vehicleLayer = Layers::maskOf(8);
    Collider* crate = runtime->createObject("Crate")->addComponent<BoxCollider>();
    // The callback is called directly through the base class, so no physics step is needed. The
    // crate keeps its default layer, which is outside the mask of layer 8.
    static_cast<Component*>(finish)->onTriggerEnter(*crate);
    EXPECT_EQ(panel->finishes, 0);
    Object* car = runtime->createObject("Car");
    car->setLayer(8);
    static_cast<Component*>(finish)->onTriggerEnter(*car->addComponent<BoxCollider>());
    EXPECT_EQ(panel->finishes, 1);
}

} // namespace
