// The boot loader, the main menu controller and the loading tips.

#include "GameTest.h"

#include "LoadingMenu.h"
#include "MessageContainer.h"
#include "SceneManagement.h"

#include "platform/scene/Scenes.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <set>

using namespace platform;

namespace {

// Drives the boot scene, a menu built by hand and a list of tips through simulated frames, then
// checks the visible results and the stored values. Menu tests build the controller switched off,
// put any needed values in the key-value store, and only then activate it, because activation
// reads the balance and searches for the online parts. After that they call the controller
// directly or by bound name, as a button would, and step the runtime. Counting and scene loading
// advance only with those steps, so each loop's frame count is also its time limit.
constexpr float kFrame = 0.02f; // s

// Adds a menu fixture to the common game test. Each test calls Menu() for itself, so the boot,
// lookup and tips tests run without one.
class ShellTest : public game_test::GameTest {
protected:
    // A bare menu controller with its coin label and every panel, created inactive.
    SceneManagement* Menu() {
        // The object goes inactive before the component is added, so the controller cannot start
        // while its references are still null. The caller activates it once the stored values are
        // in place.
        menuObject = runtime->createObject("Menu");
        menuObject->setActive(false);
        auto* menu = menuObject->addComponent<SceneManagement>();
        Scene& scene = runtime->activeScene();
        menu->allCoinsText = scene.createObject("Coins", menuObject)->addComponent<ui::Text>();
        // Creates a panel, sets its starting state and stores it in the controller's field. A null
        // parent means directly under the menu; the object is returned so that Play can be the
        // parent of its three mini panels.
        auto panel = [&](Ref<Object>& field, const char* name, bool on, Object* parent) {
            Object* o = scene.createObject(name, parent ? parent : menuObject);
            o->setActive(on);
            field = o;
            return o;
        };
        panel(menu->homePanel, "Home", true, nullptr);
        Object* play = panel(menu->playPanel, "Play", false, nullptr);
        panel(menu->playMiniPanel, "PlayMini", true, play);
        panel(menu->missionsMiniPanel, "MissionsMini", false, play);
        panel(menu->arcadeMiniPanel, "ArcadeMini", false, play);
        panel(menu->garagePanel, "Garage", false, nullptr);
        panel(menu->settingsPanel, "Settings", false, nullptr);
        panel(menu->accountPanel, "Account", false, nullptr);
        panel(menu->multiplayerPanel, "Multiplayer", false, nullptr);
        panel(menu->loadingScreen, "Loading", false, nullptr);
        menu->messageText = scene.createObject("Tip", menuObject)->addComponent<ui::Text>();
        menu->loadingSlider = scene.createObject("Slider", menuObject)->addComponent<ui::Slider>();
        return menu;
    }
    // Returns a copy, so a list of labels keeps what each frame showed.
    std::string Label(SceneManagement* menu) { return menu->allCoinsText->text; }

    // Null until Menu() runs; tests activate the controller through it.
    Object* menuObject = nullptr;
};

TEST_F(ShellTest, BootSliderShowsProgressOverNineTenthsAndTheMenuFollowsHalfASecondAfterTheHold) {
    struct Case {
        float progress, slider;
    };
    // Progress is divided by 0.9 and capped at 1: 0.45 gives 0.5, 0.9 gives 1, and 1.0 still gives
    // 1.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.45f, 0.5f}, Case{0.9f, 1.0f}, Case{1.0f, 1.0f}})
        EXPECT_FLOAT_EQ(LoadingMenu::SliderValue(c.progress), c.slider) << c.progress;

    ASSERT_TRUE(Scenes::loadImmediate("Boot"));
    ui::Slider* slider = runtime->findFirstOfType<ui::Slider>(true);
    ASSERT_NE(slider, nullptr);
    // Minus one stands for "not seen yet", which the assertions after the loop rely on to catch a
    // boot that never filled or never switched.
    double heldAt = -1, activatedAt = -1;
    std::vector<float> shown;
    for (int i = 0; i < 200 && activatedAt < 0; ++i) {
        runtime->tick(kFrame);
        // Tested before the slider is read, because the slider was found in the Boot scene and
        // should not be touched once another scene is active.
        if (Scenes::activeName() == "MainMenu") {
            activatedAt = runtime->time().time;
            break;
        }
        // Keeps only changes, so the list is the slider's path without repeats.
        if (shown.empty() || shown.back() != slider->value()) shown.push_back(slider->value());
        if (heldAt < 0 && slider->value() == 1.0f) heldAt = runtime->time().time;
    }
    ASSERT_GE(heldAt, 0.0);
    ASSERT_GE(activatedAt, 0.0);
    EXPECT_GE(activatedAt - heldAt, 0.5 - 1e-6);
    // Times are sampled once per tick, so the half second may be overshot by up to two frames:
    // 0.54 s at 0.02 s a frame.
    EXPECT_LE(activatedAt - heldAt, 0.5 + 2 * kFrame + 1e-6);
    // Rising to exactly 1 and no further.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 1.0f);
}

TEST_F(ShellTest, CoinCountUpPassesRoundedValuesAndEndsOnTheBalanceAtHalfASecond) {
    KeyValueStore::current().setInt("AllCoins", 1000);
    SceneManagement* menu = Menu();
    menuObject->setActive(true);
    EXPECT_EQ(Label(menu), "1000");
    EXPECT_EQ(SceneManagement::allCoins, 1000);

    KeyValueStore::current().setInt("AllCoins", 3000);
    // Sets the frame time that UpdateUI uses for its first step: 0.1 s of 0.5 s is a fifth of the
    // 2000 difference, so 1000 becomes 1400.
    runtime->tick(0.1f);
    menu->UpdateUI();
    // The first step runs at once with the frame's time.
    EXPECT_EQ(Label(menu), "1400");
    std::vector<std::string> seen{Label(menu)};
    // Four steps of 400 reach 3000; the two further ticks show that the label stays there.
    for (int i = 0; i < 6; ++i) {
        runtime->tick(0.1f);
        seen.push_back(Label(menu));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1400", "1800", "2200", "2600", "3000", "3000", "3000"}));
    EXPECT_EQ(SceneManagement::allCoins, 3000);

    // Already showing the balance: nothing moves.
    menu->UpdateUI();
    EXPECT_EQ(Label(menu), "3000");
    // Ties round to even, in single precision.
    EXPECT_EQ(SceneManagement::CountValue(0, 5, 0.5f), 2);
    // 3.5 goes up to 4 while 2.5 above went down to 2. The next case counts downwards: 3000 less a
    // quarter of 2000 is 2500.
    EXPECT_EQ(SceneManagement::CountValue(0, 7, 0.5f), 4);
    EXPECT_EQ(SceneManagement::CountValue(3000, 1000, 0.25f), 2500);
}

TEST_F(ShellTest, SecondCountUpStartsFromTheShownValueAndStillEndsOnTheBalance) {
    KeyValueStore::current().setInt("AllCoins", 0);
    SceneManagement* menu = Menu();
    menuObject->setActive(true);
    KeyValueStore::current().setInt("AllCoins", 1000);
    runtime->tick(0.1f);
    menu->UpdateUI();
    runtime->tick(0.1f);
    // 200 from the step inside UpdateUI and 200 from the tick.
    EXPECT_EQ(Label(menu), "400");
    KeyValueStore::current().setInt("AllCoins", 2000);
    menu->UpdateUI();
    // 0.8 s outlasts both half-second counts, so a leftover write from the first one would show in
    // the final label.
    for (int i = 0; i < 8; ++i) runtime->tick(0.1f);
    EXPECT_EQ(Label(menu), "2000");
}

TEST_F(ShellTest, HomeLeavesOnlyHomeAndThePlayMiniPanelOn) {
    SceneManagement* menu = Menu();
    menuObject->setActive(true);
    menu->GoToPlay();
    menu->GoToMissions();
    EXPECT_FALSE(menu->homePanel->activeSelf());
    // Checked in the hierarchy because the mini panel is a child of Play and shows only if Play is
    // on too.
    EXPECT_TRUE(menu->missionsMiniPanel->activeInHierarchy());
    EXPECT_FALSE(menu->playMiniPanel->activeSelf());
    menu->GoToSettings();
    menu->GoToHome();
    EXPECT_TRUE(menu->homePanel->activeSelf());
    EXPECT_TRUE(menu->playMiniPanel->activeSelf());
    // Reads each panel's own flag: a mini panel left on would be hidden by the inactive Play panel
    // and reappear with it later.
    for (const Ref<Object>* off : {&menu->playPanel, &menu->missionsMiniPanel, &menu->arcadeMiniPanel,
                                   &menu->garagePanel, &menu->settingsPanel, &menu->accountPanel,
                                   &menu->multiplayerPanel})
        EXPECT_FALSE((*off)->activeSelf()) << (*off)->name();
}

TEST_F(ShellTest, ModeAndArcadeChoicesAreStoredAndAMissingModeReadsAsSinglePlayer) {
    SceneManagement* menu = Menu();
    menuObject->setActive(true);
    EXPECT_EQ(KeyValueStore::current().getInt("IsMultiplayer", 0), 0);
    // CallBound picks the method by its name and reports whether the name was accepted; the number
    // is the button's argument.
    EXPECT_TRUE(menu->CallBound("GoToMultiPlayerMode", 0));
    EXPECT_EQ(KeyValueStore::current().getInt("IsMultiplayer"), 1);
    menu->GoToSinglePlayerMode();
    EXPECT_EQ(KeyValueStore::current().getInt("IsMultiplayer"), 0);
    EXPECT_TRUE(menu->CallBound("SelectArcadeLevel", 4));
    EXPECT_EQ(KeyValueStore::current().getInt("LevelsArcade"), 4);
}

#ifndef GAME_DEVELOPER_TOOLS
TEST_F(ShellTest, DeveloperCoinToolsAreNotReachableFromButtonsInThisBuild) {
    KeyValueStore::current().setInt("AllCoins", 50);
    SceneManagement* menu = Menu();
    menuObject->setActive(true);
    for (const char* call : {"AdaugaBani", "AdaugaBaniCustom", "ZeroCoins", "DeleteAllKeystash"})
        EXPECT_FALSE(menu->CallBound(call, 1000)) << call;
    // Gives a count-up time to run, so a changed balance would also reach the label.
    frames(40);
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 50);
    EXPECT_EQ(Label(menu), "50");
}
#endif

TEST_F(ShellTest, MenuLoadShowsTheLoadingScreenAFrameLaterAndFillsTheSliderBeforeActivating) {
    SceneManagement* menu = Menu();
    MessageContainer tips;
    // A single entry makes the random choice certain.
    tips.messages = {{"only tip"}};
    menu->messageContainer = &tips;
    menuObject->setActive(true);
    menu->GoToVillage();
    EXPECT_FALSE(menu->loadingScreen->activeSelf());
    runtime->tick(kFrame);
    EXPECT_TRUE(menu->loadingScreen->activeSelf());
    EXPECT_EQ(menu->messageText->text, "only tip");
    float last = 0.0f;
    for (int i = 0; i < 100 && Scenes::activeName() != "Village"; ++i) {
        // Sampled before the tick, so after the loop it holds the slider's value from just before
        // Village became active.
        last = menu->loadingSlider->value();
        runtime->tick(kFrame);
    }
    EXPECT_EQ(Scenes::activeName(), "Village");
    EXPECT_EQ(last, 1.0f);
}

TEST_F(ShellTest, ArcadeButtonLoadsTheArcadeSceneByItsBuildIndex) {
    SceneManagement* menu = Menu();
    menuObject->setActive(true);
    ASSERT_TRUE(menu->CallBound("GoToLevelsArcade", 0));
    // The scene change needs frames to complete, so the active name is read only afterwards.
    frames(60);
    EXPECT_EQ(Scenes::activeName(), "Arcade");
}

TEST_F(ShellTest, ObjectsKeptAcrossLoadsWinTheNameLookupThenTheLastOneFound) {
    Object* inScene = runtime->createObject("VEKO_PhotonScripts");
    Object* laterInScene = runtime->createObject("Holder");
    Object* nested = runtime->activeScene().createObject("VEKO_PhotonScripts", laterInScene);
    // Nested and inactive, yet still expected as the result: the lookup must cover children and
    // switched-off objects.
    nested->setActive(false);
    EXPECT_EQ(SceneManagement::FindObjectAnywhere("VEKO_PhotonScripts"), nested);
    EXPECT_NE(SceneManagement::FindObjectAnywhere("VEKO_PhotonScripts"), inScene);

    Object* kept = runtime->createObject("VEKO_PhotonScripts");
    runtime->keepAcrossLoads(*kept);
    EXPECT_EQ(SceneManagement::FindObjectAnywhere("VEKO_PhotonScripts"), kept);
    EXPECT_EQ(SceneManagement::FindObjectAnywhere("Nothing"), nullptr);
}

TEST_F(ShellTest, MenuWithoutOnlinePartsLogsBothAndWorksOn) {
    SceneManagement* menu = Menu();
    menuObject->setActive(true);
    // Taken from the runtime, since the logged text contains the persistent scene's name.
    const std::string persistent = runtime->persistentScene().name();
    EXPECT_TRUE(log.contains(LogLevel::Error, "multiplayerPanel nu există nici în " + persistent + " și nici în scenă!"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "VEKO_PhotonManager nu există nici în " + persistent + " și nici în scenă!"));
    // The panel assigned in the fixture must still open and close after both errors.
    menu->GoToMultiplayer();
    EXPECT_TRUE(menu->multiplayerPanel->activeSelf());
    menu->GoToMultiplayerBack();
    EXPECT_TRUE(menu->playPanel->activeSelf());
}

TEST_F(ShellTest, TipsComeFromTheListAndAnEmptyListWarns) {
    MessageContainer tips;
    EXPECT_EQ(tips.GetRandomMessage(), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Lista de mesaje este goală!"));
    EXPECT_EQ(MessageContainer::RandomText(nullptr), "");
    tips.messages = {{"a"}, {"b"}, {"c"}};
    std::set<std::string> seen;
    // With three tips, 200 draws make it practically impossible to miss one if the choice is even;
    // the set drops the repeats.
    for (int i = 0; i < 200; ++i) seen.insert(tips.GetRandomMessage()->text);
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
    auto* authored = Resources::load<MessageContainer>("Tips");
    ASSERT_NE(authored, nullptr);
    EXPECT_FALSE(authored->messages.empty());
}

} // namespace
