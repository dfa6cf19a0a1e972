// The village HUD's horn, telemetry and controls, used as a player does:
// taps on its buttons and keys pressed.

#include "MenuRoadTest.h"

#include "HornCarScript.h"
#include "OpenDoor.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UI_RebindInput.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

namespace {

using platform::InputSystem;
using platform::Object;

class HudPanelsEndToEndTest : public game_test::MenuRoadTest {
protected:
    void TearDown() override {
        if (const VEKO_InputActions* holder = VEKO_InputActions::Instance())
            if (holder->inputActions) holder->inputActions->removeAllBindingOverrides();
        MenuRoadTest::TearDown();
    }
    void Key(const char* name) {
        InputSystem::instance().keyboard().setKey(name, true);
        runtime->tick(kFrame);
        InputSystem::instance().keyboard().setKey(name, false);
        runtime->tick(kFrame);
    }
    void Hold(Object* target, bool down) {
        const platform::Rect r = target->getComponent<platform::ui::RectTransform>()->worldRect();
        platform::ui::EventSystem* events = platform::ui::EventSystem::current();
        events->readInputDevices = false;
        events->processPointer(platform::ui::kMousePointerId, r.center(), down);
        runtime->tick(kFrame);
    }
};

TEST_F(HudPanelsEndToEndTest, HornTelemetryAndControlsFromTheHud) {
    ASSERT_TRUE(LoadVillage(false, MissionsManagement::MissionMode::Parking));
    for (int i = 0; i < 4; ++i) runtime->tick(kFrame);
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);

    // The horn sounds while its button is held, for the player's car.
    Object* hornButton = Find("Horn");
    HornCarScript* horn = HornCarScript::FindFirst();
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(&horn->object(), hornButton);
    Hold(hornButton, true);
    EXPECT_TRUE(horn->SoundsHorn(car));
    Hold(hornButton, false);
    EXPECT_FALSE(horn->SoundsHorn(car));

    // The telemetry panel opens from its button and reads the car.
    Tap("Telemetry");
    Object* telemetry = Find("TelemetryPanel");
    ASSERT_NE(telemetry, nullptr);
    runtime->tick(kFrame);
    const auto* gear = telemetry->find("gear")->getComponent<platform::ui::Text>();
    EXPECT_EQ(gear->text.rfind("Gear: ", 0), 0u) << gear->text;
    const auto* wheel = telemetry->find("Wheel0/wheelName")->getComponent<platform::ui::Text>();
    EXPECT_EQ(wheel->text.rfind("Name: ", 0), 0u) << wheel->text;
    Tap("Telemetry");
    EXPECT_FALSE(telemetry->activeSelf());

    // The controls panel: the throttle's keyboard cell waits for a key; T replaces W.
    Tap("Controls");
    Object* panel = Find("RebindPanel");
    ASSERT_NE(panel, nullptr);
    Object* cell = panel->find("Lines/Left/Throttle/Keyboard");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->find("Binding/Text")->getComponent<platform::ui::Text>()->text, "W");
    Tap(cell);
    EXPECT_TRUE(panel->find("Overlay")->activeSelf());
    EXPECT_EQ(panel->find("Overlay/Prompt")->getComponent<platform::ui::Text>()->text, "Waiting for Axis input...");
    Key("t");
    EXPECT_FALSE(panel->find("Overlay")->activeSelf());
    EXPECT_EQ(cell->find("Binding/Text")->getComponent<platform::ui::Text>()->text, "T");
    Tap(panel->find("CloseButton"));
    EXPECT_FALSE(panel->activeSelf());

    InputSystem::instance().keyboard().setKey("t", true);
    for (int i = 0; i < 10; ++i) runtime->tick(kFrame);
    EXPECT_GT(car->throttleInput_P, 0.5f) << "T drives";
    InputSystem::instance().keyboard().setKey("t", false);

    // RESET ALL brings W back.
    Tap("Controls");
    Tap(panel->find("ResetButton"));
    EXPECT_EQ(cell->find("Binding/Text")->getComponent<platform::ui::Text>()->text, "W");
}

// A synthetic click (press and release within one frame, as a quick tap or
// xdotool gives) on the HUD's buttons works like a held one, once: the HUD
// template's own event system stands down for the scene's, so one press is
// not taken twice.
TEST_F(HudPanelsEndToEndTest, AClickWithinOneFrameTapsAHudButtonOnce) {
    ASSERT_TRUE(LoadVillage(false, MissionsManagement::MissionMode::Parking));
    for (int i = 0; i < 4; ++i) runtime->tick(kFrame);
    size_t active = 0;
    for (platform::ui::EventSystem* es : runtime->findAllOfType<platform::ui::EventSystem>(true))
        active += es->isActiveAndEnabled() ? 1 : 0;
    EXPECT_EQ(active, 1u) << "one event system reads the mouse";

    platform::Mouse& mouse = InputSystem::instance().mouse();
    auto click = [&](Object* target, bool sameFrame) {
        const platform::Rect r = target->getComponent<platform::ui::RectTransform>()->worldRect();
        mouse.setPosition(r.center());
        mouse.setButton("leftButton", true);
        if (!sameFrame) runtime->tick(kFrame);
        mouse.setButton("leftButton", false);
        runtime->tick(kFrame);
    };
    Object* button = Find("Telemetry");
    ASSERT_NE(button, nullptr);
    for (const bool sameFrame : {true, false}) {
        SCOPED_TRACE(sameFrame ? "press and release in one frame" : "press and release in two frames");
        click(button, sameFrame);
        EXPECT_TRUE(Shown("TelemetryPanel"));
        click(button, sameFrame);
        EXPECT_FALSE(Shown("TelemetryPanel"));
    }
}

// The door icons stay hidden on every car until DOORS is pressed (the HUD's
// in the village, the level's own in the arcade); a shown icon opens its part
// at a click; DOORS again hides them.
TEST_F(HudPanelsEndToEndTest, TheDoorsButtonShowsTheDoorIconsAndAShownIconOpensItsPart) {
    struct Case {
        const char* what;
        const char* button;
        bool arcade;
    };
    for (const Case c : {Case{"village", "Doors", false}, Case{"arcade", "DoorsButton", true}}) {
        SCOPED_TRACE(c.what);
        if (c.arcade) {
            platform::KeyValueStore::current().setInt("LevelsArcade", 1);
            ASSERT_TRUE(platform::Scenes::loadImmediate("Arcade"));
        } else {
            ASSERT_TRUE(LoadVillage(false, MissionsManagement::MissionMode::Parking));
        }
        for (int i = 0; i < 4; ++i) runtime->tick(kFrame);
        VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
        ASSERT_NE(car, nullptr);
        std::vector<Object*> icons;
        for (OpenDoor* doors : runtime->findAllOfType<OpenDoor>(true))
            for (const OpenDoor::DoorData& d : doors->doors)
                if (d.doorIcon) icons.push_back(d.doorIcon.get());
        ASSERT_GE(icons.size(), 2u);
        auto shown = [&] {
            size_t n = 0;
            for (const Object* icon : icons) n += icon->activeInHierarchy() ? 1 : 0;
            return n;
        };
        EXPECT_EQ(shown(), 0u) << "hidden at the start";

        Tap(c.button);
        EXPECT_EQ(shown(), icons.size());

        // A click on the trunk's icon (above the tail, in view of the chase camera) opens the trunk.
        OpenDoor* doors = car->object().getComponentInChildren<OpenDoor>(true);
        ASSERT_NE(doors, nullptr);
        ASSERT_GE(doors->doors.size(), 2u);
        const OpenDoor::DoorData& trunk = doors->doors[1];
        ASSERT_NE(platform::Camera::main(), nullptr);
        const platform::Vec3 at = platform::Camera::main()->worldToScreenPoint(trunk.doorIcon->position());
        platform::Mouse& mouse = InputSystem::instance().mouse();
        if (!c.arcade) {
            // The same click on the full-screen map over the car is the map's.
            Tap("MinimapCorner");
            Object* map = Find("MapScreen");
            ASSERT_TRUE(map && map->activeSelf());
            mouse.setPosition({at.x, at.y});
            mouse.setButton("leftButton", true);
            runtime->tick(kFrame);
            mouse.setButton("leftButton", false);
            for (int i = 0; i < 30; ++i) runtime->tick(kFrame);
            EXPECT_FALSE(trunk.isOpen) << "a click on the map opened the trunk";
            Tap(map->find("CloseButton"));
            ASSERT_FALSE(map->activeSelf());
        }
        mouse.setPosition({at.x, at.y});
        mouse.setButton("leftButton", true);
        runtime->tick(kFrame);
        mouse.setButton("leftButton", false);
        for (int i = 0; i < 30; ++i) runtime->tick(kFrame);
        EXPECT_TRUE(trunk.isOpen);
        EXPECT_TRUE(platform::Quat::sameRotation(trunk.door->localRotation(), trunk.openRotation));

        Tap(c.button);
        EXPECT_EQ(shown(), 0u);
    }
}

} // namespace
