// The driving scenes' pause menu as a player reaches it: in free roam, in a
// level of each mission mode and in the arcade, every visible button that
// leaves the game paused shows a panel whose RESUME runs it again; Escape,
// the gamepad's start button and the window losing focus open the same
// panel; the panel's buttons match the scene (respawn in the open world,
// restart in a mission); nothing opens over an end panel.

#include "MenuRoadTest.h"

#include "Levels/Arcade/LevelsArcade.h"
#include "Levels/LevelPause.h"
#include "Levels/LevelPauseMenu.h"
#include "MissionsManagement.h"
#include "SingleplayerManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/input/InputSystem.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"

#include <functional>
#include <string>
#include <vector>

using namespace platform;
using MM = MissionsManagement;

namespace {

struct SceneCase {
    const char* what;
    bool mission;
    MM::MissionMode mode;
    bool arcade;
};

const SceneCase kScenes[] = {
    {"free roam", false, MM::MissionMode::Parking, false},
    {"parking level 1", true, MM::MissionMode::Parking, false},
    {"checkpoint level 1", true, MM::MissionMode::Checkpoint, false},
    {"countdown level 1", true, MM::MissionMode::Countdown, false},
    {"arcade level 1", false, MM::MissionMode::Parking, true},
};

class PauseMenuTest : public game_test::MenuRoadTest {
protected:
    void TearDown() override {
        Time::setTimeScale(1.0f);
        MenuRoadTest::TearDown();
    }
    LevelPauseMenu* Load(const SceneCase& c) {
        if (c.arcade) {
            KeyValueStore::current().setInt("LevelsArcade", 1);
            if (!Scenes::loadImmediate("Arcade")) return nullptr;
        } else if (!LoadVillage(c.mission, c.mode)) {
            return nullptr;
        }
        for (int i = 0; i < 5; ++i) runtime->tick(kFrame);
        return runtime->findFirstOfType<LevelPauseMenu>();
    }
    static void Press(const std::function<void(bool)>& set) {
        set(true);
        Runtime::current().tick(kFrame);
        set(false);
        Runtime::current().tick(kFrame);
    }
    // Every button a player can see and press now.
    std::vector<Object*> VisibleButtons() {
        std::vector<Object*> out;
        runtime->forEachObject([&](Object& o) {
            auto* b = o.getComponent<ui::Button>();
            if (b && b->isActiveAndEnabled() && b->isInteractable()) out.push_back(&o);
        }, false);
        return out;
    }
    // True when a visible RESUME button is there and tapping it runs the game again.
    bool ResumeFromWhatShows() {
        for (Object* o : VisibleButtons())
            if (o->name() == "ResumeButton") {
                Tap(o);
                return Time::timeScale() == 1.0f;
            }
        return false;
    }
};

TEST_F(PauseMenuTest, EveryButtonThatPausesShowsAWayToResume) {
    for (const SceneCase& c : kScenes) {
        SCOPED_TRACE(c.what);
        LevelPauseMenu* menu = Load(c);
        ASSERT_NE(menu, nullptr);
        int pausing = 0;
        for (Object* button : VisibleButtons()) {
            if (!button->activeInHierarchy()) continue; // hidden by an earlier tap
            const std::string name = button->name();
            Tap(button);
            if (Time::timeScale() != 0.0f) continue;
            ++pausing;
            EXPECT_TRUE(menu->IsOpen()) << name << " paused without the pause panel";
            EXPECT_TRUE(ResumeFromWhatShows()) << name << " paused with no visible way to resume";
        }
        EXPECT_GE(pausing, 1) << "no visible button pauses the game";
    }
}

TEST_F(PauseMenuTest, EscapeStartAndLostFocusOpenThePanelAndResumeFromIt) {
    struct Way {
        const char* what;
        std::function<void(bool)> press;
    };
    InputSystem& input = InputSystem::instance();
    const Way ways[] = {
        {"Escape", [&](bool down) { input.keyboard().setKey("escape", down); }},
        {"gamepad start", [&](bool down) { input.gamepad().setButton("start", down); }},
        {"focus lost", [&](bool down) { if (down) Runtime::current().setApplicationPaused(true);
                                        else Runtime::current().setApplicationPaused(false); }},
    };
    for (const SceneCase& c : kScenes) {
        LevelPauseMenu* menu = Load(c);
        ASSERT_NE(menu, nullptr) << c.what;
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.what);
            Press(way.press);
            EXPECT_TRUE(menu->IsOpen());
            EXPECT_EQ(Time::timeScale(), 0.0f);
            EXPECT_TRUE(AudioListener::paused());
            // Focus back alone does not run the game under the player's hands.
            EXPECT_TRUE(menu->IsOpen());
            if (std::string(way.what) == "focus lost") {
                EXPECT_TRUE(ResumeFromWhatShows());
            } else {
                Press(way.press); // the same key again closes it
                EXPECT_EQ(Time::timeScale(), 1.0f);
            }
            EXPECT_FALSE(menu->IsOpen());
            EXPECT_FALSE(AudioListener::paused());
        }
    }
}

// Paused, the pause panel's SETTINGS opens the gameplay settings over it and
// CLOSE comes back to the panel, still paused; the HUD's SETTINGS, hidden
// under the panel meanwhile, takes presses again once the game runs.
TEST_F(PauseMenuTest, SettingsFromThePausePanelAndBack) {
    for (const SceneCase& c : {kScenes[0], kScenes[4]}) {
        SCOPED_TRACE(c.what);
        LevelPauseMenu* menu = Load(c);
        ASSERT_NE(menu, nullptr);
        Object* hudSettings = Find("GameplaySettingsButton");
        ASSERT_NE(hudSettings, nullptr);
        ASSERT_TRUE(menu->OpenPauseMenu());
        Tap(hudSettings); // where it sits, under the panel
        EXPECT_FALSE(Shown("GameplaySettingsPanel")) << "the HUD's SETTINGS took a press through the pause panel";
        Tap(menu->pausePanel->find("SettingsButton"));
        ASSERT_TRUE(Shown("GameplaySettingsPanel"));
        Tap(runtime->findByName("GameplaySettingsPanel")->find("CloseButton"));
        EXPECT_FALSE(Shown("GameplaySettingsPanel"));
        EXPECT_TRUE(menu->IsOpen());
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_TRUE(ResumeFromWhatShows());
        Tap(hudSettings);
        EXPECT_TRUE(Shown("GameplaySettingsPanel")) << "the HUD's SETTINGS works while driving";
        Tap(runtime->findByName("GameplaySettingsPanel")->find("CloseButton"));
    }
}

TEST_F(PauseMenuTest, PanelOffersRespawnInTheOpenWorldAndRestartInAMission) {
    for (const SceneCase& c : kScenes) {
        if (c.arcade) continue;
        SCOPED_TRACE(c.what);
        LevelPauseMenu* menu = Load(c);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->OpenPauseMenu());
        EXPECT_TRUE(Shown("HomeButton"));
        EXPECT_EQ(menu->pausePanel->find("RespawnButton")->activeInHierarchy(), !c.mission);
        EXPECT_EQ(menu->pausePanel->find("RestartButton")->activeInHierarchy(), c.mission);
    }
}

// The arcade has no open world to respawn in: its pause panel restarts the level, on a full clock.
TEST_F(PauseMenuTest, RestartFromTheArcadesPausePanelStartsTheLevelAgainRunning) {
    LevelPauseMenu* menu = Load(kScenes[4]);
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 120; ++i) runtime->tick(kFrame);
    auto* level = runtime->findFirstOfType<LevelsArcade>();
    ASSERT_NE(level, nullptr);
    ASSERT_GT(level->elapsedTime, 1.5f);
    ASSERT_TRUE(menu->OpenPauseMenu());
    Object* restart = menu->pausePanel->find("RestartButton");
    ASSERT_NE(restart, nullptr) << "no RESTART on the arcade's pause panel";
    EXPECT_TRUE(restart->activeInHierarchy());
    Tap(restart);
    ASSERT_TRUE(runUntil([&] {
        auto* again = runtime->findFirstOfType<LevelsArcade>();
        return again && again->elapsedTime > 0.0f && again->elapsedTime < 0.5f;
    }, 10.0f)) << "the level was not started again";
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(runtime->findFirstOfType<LevelPauseMenu>()->IsOpen());
}

TEST_F(PauseMenuTest, RespawnPutsTheCarBackAndRunsTheGame) {
    LevelPauseMenu* menu = Load(kScenes[0]);
    ASSERT_NE(menu, nullptr);
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    const Vec3 spawn = car->transform().position();
    car->transform().setPosition(spawn + Vec3(30, 0, 0));
    ASSERT_TRUE(menu->OpenPauseMenu());
    Tap(menu->pausePanel->find("RespawnButton"));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_LT((car->transform().position() - spawn).magnitude(), 2.0f);
}

TEST_F(PauseMenuTest, HomeFromThePauseMenuReachesTheMenuRunning) {
    for (const SceneCase& c : {kScenes[1], kScenes[4]}) {
        SCOPED_TRACE(c.what);
        LevelPauseMenu* menu = Load(c);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->OpenPauseMenu());
        Tap(menu->pausePanel->find("HomeButton"));
        ASSERT_TRUE(RunUntilScene("MainMenu"));
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

TEST_F(PauseMenuTest, NothingOpensOverAnEndPanel) {
    LevelPauseMenu* menu = Load(kScenes[1]);
    ASSERT_NE(menu, nullptr);
    auto* controller = runtime->findFirstOfType<SingleplayerManager>();
    ASSERT_TRUE(controller->ShowLevelFailed());
    LevelPause::Pause();
    Press([](bool down) { InputSystem::instance().keyboard().setKey("escape", down); });
    Runtime::current().setApplicationPaused(true);
    runtime->tick(kFrame);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the ended level must stay held";
    Press([](bool down) { InputSystem::instance().keyboard().setKey("escape", down); });
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

} // namespace
