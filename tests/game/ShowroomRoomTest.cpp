// The showroom in the room scene: a remote player's copy driving into the
// zone is left alone; the local car is posed, with the HUD and the chat
// button hidden until DRIVE OFF, a pause and resume during the pose too.

#include "RoomSceneTestSupport.h"

#include "Customization/VEKO_CustomizationDemo.h"
#include "game/Addons/Online/MultiplayerManager.h"
#include "Customization/VEKO_CustomizationTrigger.h"
#include "Manager/VEKO.h"
#include "UI/VEKO_UIManager.h"

#include "platform/input/InputSystem.h"
#include "platform/math/Quat.h"
#include "platform/ui/Canvas.h"

using namespace platform;

namespace {

class ShowroomRoomTest : public game_test::RoomSceneTest {
protected:
    void TearDown() override {
        InputSystem::instance().keyboard().setKey("w", false);
        RoomSceneTest::TearDown();
    }
    bool HudDrawn() const {
        VEKO_UIManager* hud = VEKO_SceneManager::Instance()->activePlayerCanvas.get();
        auto* canvas = hud ? hud->getComponent<ui::Canvas>() : nullptr;
        return canvas && canvas->enabled() && canvas->object().activeInHierarchy();
    }
    // From 9 m north of the marker, facing it, at full throttle.
    bool DriveIn(VEKO_CarController* car, const Vec3& marker, VEKO_CustomizationDemo* demo) {
        VEKO::Transport(car, Vec3(marker.x, 0.6f, marker.z + 9.0f), Quat::euler(Vec3(0, 180, 0)));
        InputSystem::instance().keyboard().setKey("w", true);
        const bool posed = pump([&] { return demo->IsPosing(); }, 8.0);
        InputSystem::instance().keyboard().setKey("w", false);
        return posed;
    }
};

TEST_F(ShowroomRoomTest, OnlyTheLocalCarIsPosedAndTheChatButtonComesBackOnDriveOff) {
    ASSERT_TRUE(enterRoomScene());
    auto* zone = runtime->findFirstOfType<VEKO_CustomizationTrigger>();
    VEKO_CustomizationDemo* demo = VEKO_CustomizationDemo::Instance();
    ASSERT_NE(zone, nullptr) << "the room scene has the showroom zone";
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(zone->trigger.get(), nullptr);
    const Vec3 marker = zone->trigger->position();
    ASSERT_TRUE(pump([&] { return manager->chatButtonShown; })) << "the chat button shows once the room scene is in";
    manager->ShowChat();
    ASSERT_TRUE(manager->chatPanelOpen);

    // A's car is set down in the zone: B's copy of it (a car with a customiser) must not take the showroom.
    ASSERT_TRUE(adaJoins());
    const int view = ada->instantiate("RanchPickup", Vec3(marker.x, 0.6f, marker.z), Quat::identity());
    ASSERT_TRUE(pump([&] { return manager->remoteCars.count(view) > 0; }));
    Object* copy = manager->remoteCars[view].get();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getComponent<VEKO_CarController>()->Customizer(), nullptr);
    pump(nullptr, 1.0);
    EXPECT_FALSE(demo->IsPosing());
    EXPECT_TRUE(zone->trigger->activeSelf()) << "the marker hid for a remote copy";
    ASSERT_TRUE(ada->destroy(view));
    ASSERT_TRUE(pump([&] { return !manager->remoteCars[view].get(); }));

    VEKO_CarController* car = localCar();
    ASSERT_TRUE(HudDrawn());
    ASSERT_TRUE(DriveIn(car, marker, demo));
    EXPECT_EQ(demo->vehicle.get(), car);
    EXPECT_FALSE(HudDrawn());
    EXPECT_FALSE(manager->chatButtonShown);
    EXPECT_FALSE(manager->chatPanelOpen) << "an open chat would cover the car";
    EXPECT_TRUE(demo->modificationCanvas->activeInHierarchy());
    // Pausing and resuming during the pose keeps the chat button away.
    auto* roomMenu = runtime->findFirstOfType<MultiplayerManager>();
    ASSERT_NE(roomMenu, nullptr);
    roomMenu->GamePause();
    roomMenu->GameResume();
    EXPECT_FALSE(manager->chatButtonShown) << "the chat button came back over the showroom on resume";

    ASSERT_TRUE(demo->CallBound("DisableCustomization", 0));
    EXPECT_FALSE(demo->IsPosing());
    EXPECT_TRUE(HudDrawn());
    EXPECT_TRUE(manager->chatButtonShown);
    EXPECT_FALSE(demo->modificationCanvas->activeInHierarchy());
}

} // namespace
