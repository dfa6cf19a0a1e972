// The arcade chain (level switch, clock, stars, progress, reward and its
// doubling) and the menu's level grid, on small scenes and an in-memory store.

#include "GameTest.h"

#include "Levels/Arcade/LevelSettings.h"
#include "Levels/Arcade/LevelsArcade.h"
#include "Levels/Arcade/LevelsArcadeFailed.h"
#include "Levels/Arcade/LevelsArcadeFinal.h"
#include "Levels/Arcade/LevelsArcadeManager.h"
#include "Levels/Arcade/PlayManagement.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

#include <climits>

using namespace platform;

namespace {

// Builds a small arcade scene or menu grid in code, drives it by direct calls, and reads the
// outcome from the store, the labels and the panels' active flags. Scene() stores a level number,
// the manager leaves that level's object active, and LevelsArcade takes its settings from it and
// runs the clock. Arrive() then hands a car's collider to the level's finish, which ends the level
// and pays. Values that a scene or grid reads at start are stored before Scene() or Grid() is
// called. Time scale and audio pause are reached through static calls, so a level that ends leaves
// them changed.
constexpr int kLevels = 5;
constexpr int kCarLayer = 8;

// The manager and arcade pointers are null until Scene() runs, and the runtime owns what they
// point to. After a runtime.reset() they dangle until Scene() is called again.
class ArcadeTest : public game_test::GameTest {
protected:
    KeyValueStore& store() { return KeyValueStore::current(); }
    ui::Text* Label(const std::string& name) { return runtime->createObject(name)->addComponent<ui::Text>(); }
    Object* Mark(const std::string& name) { return runtime->createObject(name); }

    // The arcade scene playing stored level `level`, every level with T = 60 s and reward 100.
    void Scene(int level, bool withSettings = true) {
        // Stored before the objects are switched on, because the manager picks the level from this
        // key when it starts.
        store().setInt("LevelsArcade", level);
        Object* root = runtime->createObject("ArcadeManager");
        // Kept inactive while it is wired up, so that the manager does not start with an empty
        // level list.
        root->setActive(false);
        manager = root->addComponent<LevelsArcadeManager>();
        for (int i = 0; i < kLevels; ++i) {
            Object* o = runtime->createObject("Level" + std::to_string(i + 1));
            if (withSettings) o->addComponent<LevelSettings>();
            Object* finish = runtime->createObject("Finish");
            // Arrive() fetches the finish as child(0), so it has to stay the first child of its
            // level.
            finish->setParent(o, false);
            finish->addComponent<LevelsArcadeFinal>()->vehicleLayer = Layers::maskOf(kCarLayer);
            // The position in this list is the level number less one, which Level(n) relies on.
            manager->levels.emplace_back(o);
        }
        manager->nextLevelButton = Mark("Next");
        Object* ui = runtime->createObject("ArcadeUI");
        ui->setActive(false);
        arcade = ui->addComponent<LevelsArcade>();
        arcade->timerText = Label("Timer");
        arcade->star1 = Mark("Star1");
        arcade->star2 = Mark("Star2");
        arcade->star3 = Mark("Star3");
        arcade->finishPanel = Mark("FinishPanel");
        arcade->failedPanel = Mark("FailedPanel");
        arcade->levelNumberPanel = Mark("Banner");
        arcade->levelNumberText = Label("BannerText");
        arcade->finishLevelText = Label("FinishLevel");
        arcade->incomeText = Label("Income");
        arcade->bonusText = Label("Bonus");
        arcade->totalText = Label("Total");
        arcade->finishStar1 = Mark("FinishStar1");
        arcade->finishStar2 = Mark("FinishStar2");
        arcade->finishStar3 = Mark("FinishStar3");
        // The manager goes on before the arcade UI, so that the choice of level comes ahead of the
        // search for active settings. All the level objects start out active.
        root->setActive(true);
        ui->setActive(true);
        // A frame of zero length adds nothing to elapsedTime, so tests find the clock still at its
        // full 01:36.
        frames(1, 0.0f); // starts everything without driving

    }
    Object* Level(int n) { return manager->levels[n - 1].get(); }
    // Calls the trigger handler directly, without moving a body through the physics. Each call
    // makes a new car, on the layer that the finish's mask accepts. The cast to Component* makes
    // the base class's access rules apply to the call.
    void Arrive(int n) {
        Object* car = runtime->createObject("Car");
        car->setLayer(kCarLayer);
        Collider* body = car->addComponent<BoxCollider>();
        auto* finish = Level(n)->child(0)->getComponent<LevelsArcadeFinal>();
        static_cast<Component*>(finish)->onTriggerEnter(*body);
    }
    std::string Text(const Ref<ui::Text>& label) { return label.get()->text; }

    LevelsArcadeManager* manager = nullptr;
    LevelsArcade* arcade = nullptr;
};

TEST_F(ArcadeTest, SwitchesOnTheStoredLevelOnlyAndHidesNextOnTheLast) {
    Scene(3);
    for (int n = 1; n <= kLevels; ++n) EXPECT_EQ(Level(n)->activeSelf(), n == 3) << n;
    EXPECT_TRUE(manager->nextLevelButton.get()->activeSelf());
    EXPECT_EQ(arcade->levelSettings.get(), Level(3)->getComponent<LevelSettings>());
    // NextLevel() makes its choice through the store: 3 becomes 4, and a scene loaded afterwards
    // would read that.
    manager->NextLevel();
    EXPECT_EQ(store().getInt("LevelsArcade", 0), 4);
}

TEST_F(ArcadeTest, LastLevelHasNoNextAndNextDoesNothing) {
    Scene(kLevels);
    EXPECT_FALSE(manager->nextLevelButton.get()->activeSelf());
    manager->NextLevel();
    EXPECT_EQ(store().getInt("LevelsArcade", 0), kLevels);
}

TEST_F(ArcadeTest, OutOfRangeLevelOrMissingSettingsDisablesTheLevel) {
    // Level 6 of 5 matches no entry, so no level object stays active and LevelsArcade finds no
    // settings to play with.
    Scene(kLevels + 1);
    for (int n = 1; n <= kLevels; ++n) EXPECT_FALSE(Level(n)->activeSelf());
    // The text is Romanian for "There is no active LevelSettings in the scene!" and has to match
    // the logged message.
    EXPECT_TRUE(log.contains(LogLevel::Error, "Nu există niciun LevelSettings activ în scenă!"));
    EXPECT_FALSE(arcade->enabled());
    arcade->LevelCompleted(); // no ends without a level
    EXPECT_FALSE(arcade->levelEnded);
}

TEST_F(ArcadeTest, ClockStartsAtOneSixTimesTAndStarsFollowTheDrivenTime) {
    Scene(1);
    // The clock counts down from 1.6 × T: with T = 60 s that is 96 s, shown as 01:36.
    EXPECT_EQ(Text(arcade->timerText), "01:36");
    // Two stars last until 1.3 × 60 = 78 s and one star until 1.6 × 60 = 96 s.
    EXPECT_FLOAT_EQ(arcade->twoStarsTime, 78.0f);
    EXPECT_FLOAT_EQ(arcade->oneStarTime, 96.0f);
    struct Case {
        float elapsed;
        int stars;
    };
    // The limits are inclusive: 60 s still earns three stars and 60.01 s earns two, and past 96 s
    // there are none.
    for (const Case c : {Case{60.0f, 3}, Case{60.01f, 2}, Case{78.0f, 2}, Case{78.01f, 1}, Case{96.0f, 1}, Case{96.01f, 0}}) {
        // No frame runs between this write and GetStars(), so the stars must be worked out from
        // elapsedTime on the call, not kept from the last update.
        arcade->elapsedTime = c.elapsed;
        EXPECT_EQ(arcade->GetStars(), c.stars) << c.elapsed;
    }
    // Time below zero is shown as zero, so the last step past the limit cannot put a negative
    // clock on screen.
    EXPECT_EQ(LevelsArcade::ClockText(-3.0f), "00:00");
}

TEST_F(ArcadeTest, RunningOutOfTimeFailsAndPauses) {
    Scene(1);
    frames(959, 0.1f); // 95.9 s driven
    EXPECT_FALSE(arcade->levelEnded);
    // At 95.9 s both the 60 s and the 78 s limits have passed, so only the first star is still
    // lit.
    EXPECT_FALSE(arcade->star3.get()->activeSelf());
    EXPECT_FALSE(arcade->star2.get()->activeSelf());
    EXPECT_TRUE(arcade->star1.get()->activeSelf());
    // Two steps reach 96.1 s. A single one would land on the 96 s limit itself, where the rounding
    // of 960 added floats would decide the result.
    frames(2, 0.1f);
    EXPECT_TRUE(arcade->levelEnded);
    EXPECT_TRUE(arcade->failedPanel.get()->activeSelf());
    EXPECT_FALSE(arcade->finishPanel.get()->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::paused());
    Arrive(1); // a finish after the failure changes nothing
    EXPECT_EQ(store().getInt("AllCoins", 0), 0);
    EXPECT_EQ(store().getInt("ArcadeLevelStars_1", 0), 0);
    arcade->DoubleFinishReward(); // nothing to double after a failure
    EXPECT_EQ(store().getInt("AllCoins", 0), 0);
}

TEST_F(ArcadeTest, CompletionPaysRewardAndFenceBonusAndDoublesOnce) {
    store().setInt("AllCoins", 1000);
    Scene(2);
    frames(50); // 1 s driven: 3 stars
    // The bonus is only collected here; it reaches the balance together with the reward when the
    // level is completed.
    arcade->AddBonus(90);
    Arrive(2);
    EXPECT_TRUE(arcade->finishPanel.get()->activeSelf());
    // 1000 + 100 reward + 90 bonus = 1190.
    EXPECT_EQ(store().getInt("AllCoins", 0), 1190);
    EXPECT_EQ(Text(arcade->incomeText), "100");
    EXPECT_EQ(Text(arcade->bonusText), "90");
    EXPECT_EQ(Text(arcade->totalText), "190");
    EXPECT_EQ(Text(arcade->finishLevelText), "02");
    EXPECT_TRUE(arcade->finishStar3.get()->activeSelf());
    Arrive(2); // the finish counts once
    EXPECT_EQ(store().getInt("AllCoins", 0), 1190);

    // Doubling pays the total of 190 a second time, 1190 + 190 = 1380, and rewrites the labels
    // with the doubled amounts. A second call adds nothing.
    arcade->DoubleFinishReward();
    EXPECT_EQ(store().getInt("AllCoins", 0), 1380);
    EXPECT_EQ(Text(arcade->incomeText), "200");
    EXPECT_EQ(Text(arcade->bonusText), "180");
    EXPECT_EQ(Text(arcade->totalText), "380");
    EXPECT_TRUE(log.contains("Reward doubled. Added extra coins: 190"));
    arcade->DoubleFinishReward();
    EXPECT_EQ(store().getInt("AllCoins", 0), 1380);
}

TEST_F(ArcadeTest, ProgressUnlocksPastTheHighestAndStarsOnlyRise) {
    struct Case {
        int level;
        float driven;      // s
        int unlockedBefore;
        int starsBefore;
        int unlockedAfter;
        int starsAfter;
    };
    // The unlock becomes the larger of the old value and level + 1: level 1 with 4 unlocked stays
    // at 4, level 2 with 1 unlocked gives 3, and level 5 gives 6 although there are only five
    // levels. Stars keep their best: 90 s on level 1 is worth one star, so the stored 2 remains,
    // while 10 s raises it to 3.
    for (const Case c : {Case{3, 10.0f, 3, 0, 4, 3}, Case{1, 90.0f, 4, 2, 4, 2}, Case{1, 10.0f, 4, 2, 4, 3},
                         Case{2, 70.0f, 1, 0, 3, 2}, Case{5, 200.0f, 5, 0, 6, 1}}) {
        runtime.reset(); // the current runtime is the last one made
        runtime = std::make_unique<Runtime>();
        // Two of the cases play level 1, so each case gets an empty store and cannot see the stars
        // of the one before.
        KeyValueStore::setCurrent(KeyValueStore::openMemory());
        store().setInt("ArcadeUnlockedLevel", c.unlockedBefore);
        // With 0 the key is left out altogether, which is how a level that was never finished
        // looks in the store.
        if (c.starsBefore) store().setInt("ArcadeLevelStars_" + std::to_string(c.level), c.starsBefore);
        Scene(c.level);
        // No frame may run between this line and Arrive(): the update would see 200 s against a 96
        // s clock and fail the level before the finish counts.
        arcade->elapsedTime = c.driven; // past the clock counts as 0 stars, stored as 1
        Arrive(c.level);
        EXPECT_EQ(store().getInt("ArcadeUnlockedLevel", 0), c.unlockedAfter) << c.level;
        EXPECT_EQ(store().getInt("ArcadeLevelStars_" + std::to_string(c.level), 0), c.starsAfter) << c.level;
        // Completion leaves the time scale at 0, so it is put back before the next case builds its
        // scene.
        Time::setTimeScale(1.0f);
    }
}

TEST_F(ArcadeTest, BannerShowsTwoDigitsAndLeavesAfterFourRealSecondsWhilePaused) {
    Scene(5);
    EXPECT_EQ(Text(arcade->levelNumberText), "05");
    EXPECT_EQ(LevelsArcade::TwoDigits(12), "12");
    manager->PauseLevel();
    frames(195); // 3.9 s of real time, none of game time
    EXPECT_TRUE(arcade->levelNumberPanel.get()->activeSelf());
    // The level clock follows game time, which stands still during the pause, while the banner's
    // four seconds run on real time.
    EXPECT_EQ(Text(arcade->timerText), "01:36");
    // 201 frames of 0.02 s make 4.02 s, just past the banner's four seconds.
    frames(6);
    EXPECT_FALSE(arcade->levelNumberPanel.get()->activeSelf());
    manager->ResumeLevel();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::paused());
}

TEST_F(ArcadeTest, PaymentPastTheLargestBalanceStopsThereInsteadOfWrapping) {
    // There is room for 50 more coins but the level pays 190. A plain int addition would overflow,
    // which is undefined behaviour in C++, so the sum has to be capped at INT_MAX.
    store().setInt("AllCoins", INT_MAX - 50);
    Scene(1);
    arcade->AddBonus(90);
    Arrive(1);
    EXPECT_EQ(store().getInt("AllCoins", 0), INT_MAX);
    arcade->DoubleFinishReward();
    EXPECT_EQ(store().getInt("AllCoins", 0), INT_MAX);
}

TEST_F(ArcadeTest, FailureTriggerAfterOrWithTheFinishLeavesTheFinishPanel) {
    Scene(1);
    Object* zone = runtime->createObject("Pit");
    // Inactive until vehicleLayer is set, so that the trigger does not start with its default
    // mask.
    zone->setActive(false);
    auto* failed = zone->addComponent<LevelsArcadeFailed>();
    failed->vehicleLayer = Layers::maskOf(kCarLayer);
    zone->setActive(true);
    Arrive(1);
    Object* car = runtime->createObject("Car");
    car->setLayer(kCarLayer);
    static_cast<Component*>(failed)->onTriggerEnter(*car->addComponent<BoxCollider>()); // the same step
    // Gives anything the failure trigger may have put off to the next frame a chance to run,
    // without moving the clock.
    frames(1, 0.0f);
    arcade->LevelFailed(); // and any later failure
    EXPECT_TRUE(arcade->finishPanel.get()->activeSelf());
    EXPECT_FALSE(arcade->failedPanel.get()->activeSelf());
    // The first end of a level wins: the reward of 100 was paid at the finish and the failures
    // take nothing back.
    EXPECT_EQ(store().getInt("AllCoins", 0), 100);
}

TEST_F(ArcadeTest, FailureTriggerFailsOnceForTheCarOnly) {
    Scene(1);
    Object* zone = runtime->createObject("Water");
    zone->setActive(false);
    auto* failed = zone->addComponent<LevelsArcadeFailed>();
    failed->vehicleLayer = Layers::maskOf(kCarLayer);
    zone->setActive(true);
    // The crate keeps its default layer, which is not in the trigger's mask, so its entry must not
    // end the level.
    Collider* crate = runtime->createObject("Crate")->addComponent<BoxCollider>();
    static_cast<Component*>(failed)->onTriggerEnter(*crate);
    EXPECT_FALSE(arcade->levelEnded);
    Object* car = runtime->createObject("Car");
    car->setLayer(kCarLayer);
    static_cast<Component*>(failed)->onTriggerEnter(*car->addComponent<BoxCollider>());
    EXPECT_TRUE(arcade->failedPanel.get()->activeSelf());
}

// ---- the menu's grid -----------------------------------------------------------------

class ArcadeGridTest : public ArcadeTest {
protected:
    // Unlike Scene(), this adds the component to an active object and fills its list afterwards.
    // That works because the grid first reads its levels in the frame run at the end, so stored
    // progress has to be written before the call.
    void Grid() {
        Object* root = runtime->createObject("Grid");
        grid = root->addComponent<PlayManagement>();
        for (int i = 0; i < kLevels; ++i) {
            PlayManagement::LevelUI ui;
            ui.completed = Mark("Completed");
            ui.current = Mark("Current");
            ui.locked = Mark("Locked");
            ui.star1 = Mark("S1");
            ui.star2 = Mark("S2");
            ui.star3 = Mark("S3");
            // All marks start switched off, so one that is found on was put on by the grid, and
            // State() can answer "none" for a level the grid left alone.
            for (Object* o : {ui.completed.get(), ui.current.get(), ui.locked.get(), ui.star1.get(), ui.star2.get(), ui.star3.get()})
                o->setActive(false);
            grid->levels.push_back(ui);
        }
        frames(1);
    }
    // "C3" completed with three stars, "current", "locked".
    std::string State(int n) {
        // The current and locked marks are asked first, so a "C" result also means that neither of
        // them is on.
        const PlayManagement::LevelUI& ui = grid->levels[n - 1];
        if (ui.current.get()->activeSelf()) return "current";
        if (ui.locked.get()->activeSelf()) return "locked";
        if (!ui.completed.get()->activeSelf()) return "none";
        // Each bool counts as 0 or 1, so this is the number of lit stars and does not tell which
        // ones they are.
        const int stars = ui.star1.get()->activeSelf() + ui.star2.get()->activeSelf() + ui.star3.get()->activeSelf();
        return std::string("C").append(std::to_string(stars));
    }
    PlayManagement* grid = nullptr;
};

TEST_F(ArcadeGridTest, FreshStoreShowsLevelOneCurrentAndCreatesTheUnlockKey) {
    Grid();
    // The default passed is 0, so reading 1 proves that the grid wrote the missing key itself.
    EXPECT_EQ(store().getInt("ArcadeUnlockedLevel", 0), 1);
    EXPECT_EQ(State(1), "current");
    for (int n = 2; n <= kLevels; ++n) EXPECT_EQ(State(n), "locked") << n;
}

TEST_F(ArcadeGridTest, AfterTwoLevelsShowsTheirStarsAndTheNextAsCurrent) {
    store().setInt("ArcadeUnlockedLevel", 3);
    store().setInt("ArcadeLevelStars_1", 3);
    store().setInt("ArcadeLevelStars_2", 1);
    Grid();
    EXPECT_EQ(State(1), "C3");
    EXPECT_EQ(State(2), "C1");
    EXPECT_EQ(State(3), "current");
    EXPECT_EQ(State(4), "locked");
    EXPECT_EQ(State(5), "locked");
    // A skipped level below the unlocked one shows locked; a refresh follows the store.
    store().setInt("ArcadeUnlockedLevel", 5);
    // Level 4 has stored stars and level 3 has none, although both lie below the unlocked 5.
    // Completed therefore depends on the stars, and current on the unlocked number.
    store().setInt("ArcadeLevelStars_4", 2);
    grid->RefreshLevelsArcade();
    EXPECT_EQ(State(3), "locked");
    EXPECT_EQ(State(4), "C2");
    EXPECT_EQ(State(5), "current");
}

} // namespace
