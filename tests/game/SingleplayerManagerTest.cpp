// The single-player controller: set-up per mode and level, the end panels,
// coins and the best stars, doubling, and the buttons that leave the scene.

#include "GameTest.h"

#include "MissionsManagement.h"
#include "SingleplayerManager.h"

#include "platform/audio/AudioListener.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

#include <climits>

using namespace platform;
using MM = MissionsManagement;
using Mode = MM::MissionMode;

namespace {

// Shared by the stored record and the scene's level lists, so the two agree unless a test alters
// one. The expected strings such as "001" and the literal levels in the tests assume three.
constexpr int kLevelsPerMode = 3;

// Builds a record with one map whose modes each hold three default levels. The selected map keeps
// its default, which the finish test sees as map 1, index 0. The level isn't checked here, so a
// test can pass one that is out of range, such as 5.
MM::MissionsData Record(bool isMission, Mode mode, int level) {
    MM::MissionsData data;
    data.isMission = isMission;
    data.selectedMode = mode;
    data.selectedLevel = level;
    MM::MapData map;
    for (int m = 0; m < MM::kModeCount; ++m) map.modes.push_back(MM::ModeData{std::vector<MM::LevelData>(kLevelsPerMode)});
    data.maps.push_back(map);
    return data;
}

class SingleplayerManagerTest : public game_test::GameTest {
protected:
    // Goes through the same key and JSON form that the controller reads, so a test exercises the
    // parsing too.
    void Store(const MM::MissionsData& data) { KeyValueStore::current().setString(MM::SAVE_KEY, MM::ToJson(data)); }
    // Reads the record back from the store, not from the controller's memory, so it shows what was
    // really saved. The optional is dereferenced unchecked: call it only when a readable record is
    // stored.
    MM::MissionsData Stored() const { return *MM::Parse(KeyValueStore::current().getString(MM::SAVE_KEY)); }

    // Parents the new object to the holder, so Scene must have set that first.
    Object* Child(const char* name) { return runtime->activeScene().createObject(name, holder); }
    ui::Text* Label(const char* name) { return Child(name)->addComponent<ui::Text>(); }
    // Names count from 1 while the vector counts from 0: level 1 is "Parking_1" at index 0.
    std::vector<Ref<Object>> Levels(const char* prefix) {
        std::vector<Ref<Object>> out;
        for (int i = 1; i <= kLevelsPerMode; ++i) out.emplace_back(Child((prefix + std::to_string(i)).c_str()));
        return out;
    }

    // The village's pieces, every one switched on, under a controller that is
    // created when Open runs.
    SingleplayerManager* Scene() {
        holder = runtime->createObject("Singleplayer");
        // Switched off before the component is added, so that the controller's start-up waits for
        // Open. Otherwise it could run while the fields below are still empty.
        holder->setActive(false);
        sp = holder->addComponent<SingleplayerManager>();
        sp->freeRoad = Child("FreeRoad");
        sp->parkingManager = Child("ParkingManager");
        sp->parkingUI = Child("ParkingUI");
        sp->parkingLevels = Levels("Parking_");
        sp->checkpointManager = Child("CheckpointManager");
        sp->checkpointUI = Child("CheckpointUI");
        sp->checkpointLevels = Levels("Checkpoint_");
        sp->countdownManager = Child("CountdownManager");
        sp->countdownUI = Child("CountdownUI");
        sp->countdownLevels = Levels("Countdown_");
        sp->respawnBtn = Child("Respawn");
        sp->restartBtn = Child("Restart");
        sp->levelFailedPanel = Child("FailedPanel");
        sp->failedNrLevel = Label("FailedNr");
        sp->levelFinishPanel = Child("FinishPanel");
        sp->finishNrLevel = Label("FinishNr");
        sp->star01 = Child("Star1");
        sp->star02 = Child("Star2");
        sp->star03 = Child("Star3");
        sp->income = Label("Income");
        sp->bonus = Label("Bonus");
        sp->total = Label("Total");
        sp->nextButton = Child("Next");
        // The end panels are the exception and begin hidden, so finding one active later proves
        // that the controller showed it.
        for (Object* o : {sp->levelFailedPanel.get(), sp->levelFinishPanel.get()}) o->setActive(false);
        return sp;
    }
    // Activating the holder is what lets the controller read the record and set up the scene, so
    // the store must be prepared before this call.
    void Open() { holder->setActive(true); }
    // The order matters: the record is stored first because the controller reads it when the
    // holder is switched on.
    SingleplayerManager* OpenWith(const MM::MissionsData& data) {
        Store(data);
        Scene();
        Open();
        return sp;
    }
    // "1" for an active object, "0" for an inactive one, per object.
    static std::string On(std::initializer_list<const Ref<Object>*> objects) {
        // Reads each object's own switch, not its state in the hierarchy, so an inactive parent
        // doesn't turn a "1" into a "0".
        std::string out;
        for (const Ref<Object>* o : objects) out += (*o)->activeSelf() ? '1' : '0';
        return out;
    }
    static std::string On(const std::vector<Ref<Object>>& objects) {
        std::string out;
        for (const Ref<Object>& o : objects) out += o->activeSelf() ? '1' : '0';
        return out;
    }
    std::string Text(const Ref<ui::Text>& t) const { return t->text; }

    // Raw pointers that the next Scene call replaces. Destroying the holder takes the controller
    // and the pieces with it, so neither pointer may be used between the two.
    Object* holder = nullptr;
    SingleplayerManager* sp = nullptr;
};

TEST_F(SingleplayerManagerTest, SetUpSwitchesOnExactlyTheChosenPieces) {
    struct Case {
        bool isMission;
        Mode mode;
        int level;
        // free road, the three managers, the three interfaces, respawn, restart
        const char* pieces;
        // One digit per level in the mode's list, level 1 first.
        const char* parking;
        const char* checkpoint;
        const char* countdown;
    };
    // The two literals join into the nine digits compared below. For parking level 1, "0100100"
    // "01" means the parking manager, the parking interface and restart are on, and the rest off.
    // A list of "111" belongs to a mode that wasn't chosen: its levels stay as the scene had them.
    const Case cases[] = {
        {false, Mode::Parking, 1, "1000000" "10", "111", "111", "111"},
        {true, Mode::Parking, 1, "0100100" "01", "100", "111", "111"},
        {true, Mode::Checkpoint, 3, "0010010" "01", "111", "001", "111"},
        {true, Mode::Countdown, 2, "0001001" "01", "111", "111", "010"},
    };
    for (const Case& c : cases) {
        OpenWith(Record(c.isMission, c.mode, c.level));
        SCOPED_TRACE(std::string(c.isMission ? "mission " : "open world ") + SingleplayerManager::ModeName(c.mode) +
                     " " + std::to_string(c.level));
        EXPECT_EQ(On({&sp->freeRoad, &sp->parkingManager, &sp->checkpointManager, &sp->countdownManager,
                      &sp->parkingUI, &sp->checkpointUI, &sp->countdownUI}) +
                      On({&sp->respawnBtn, &sp->restartBtn}),
                  c.pieces);
        EXPECT_EQ(On(sp->parkingLevels), c.parking);
        EXPECT_EQ(On(sp->checkpointLevels), c.checkpoint);
        EXPECT_EQ(On(sp->countdownLevels), c.countdown);
        // Removes this case's controller and pieces, so that the next case starts with a fresh
        // set.
        runtime->destroyImmediate(holder);
    }
    EXPECT_TRUE(log.contains(LogLevel::Info, "GAMEPLAY: OPEN WORLD"));
    EXPECT_TRUE(log.contains(LogLevel::Info, "MODE: COUNTDOWN"));
}

// Level 5 of 3 is clamped to 3, both in the scene and in the controller's copy of the record, and
// the mode still starts after the error is logged.
TEST_F(SingleplayerManagerTest, LevelOutsideTheListPlaysTheNearestLevel) {
    OpenWith(Record(true, Mode::Countdown, 5));
    EXPECT_TRUE(log.contains(LogLevel::Error, "SingleplayerManager: Level invalid pentru COUNTDOWN: 5"));
    EXPECT_EQ(On(sp->countdownLevels), "001");
    EXPECT_EQ(sp->missionsData->selectedLevel, 3);
    EXPECT_TRUE(sp->countdownManager->activeSelf());
}

TEST_F(SingleplayerManagerTest, MissingOrUnreadableRecordLeavesTheSceneAsAuthored) {
    Scene();
    Open();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "SingleplayerManager: Nu exista MISSIONS_DATA in Keystash."));
    EXPECT_EQ(On({&sp->freeRoad, &sp->parkingManager, &sp->respawnBtn, &sp->restartBtn}), "1111");
    // Without a record the finish is refused before anything is paid: the coins stay at 0.
    EXPECT_FALSE(sp->ShowLevelFinish(3, 500, 200));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "SingleplayerManager: missionsData nu este disponibil."));
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins", 0), 0);
    runtime->destroyImmediate(holder);

    // JSON that breaks off after a key, so parsing fails although the key exists. The outcome
    // matches a missing record, but is logged as an error instead of a warning.
    KeyValueStore::current().setString(MM::SAVE_KEY, "{\"selectedMap\":");
    Scene();
    Open();
    EXPECT_TRUE(log.contains(LogLevel::Error, "SingleplayerManager: Datele din JSON nu au putut fi citite."));
    EXPECT_EQ(On({&sp->freeRoad, &sp->parkingManager, &sp->respawnBtn, &sp->restartBtn}), "1111");
    EXPECT_FALSE(sp->ShowLevelFailed());
    EXPECT_FALSE(sp->levelFailedPanel->activeSelf());
}

TEST_F(SingleplayerManagerTest, FinishPaysStoresTheStarsAndShowsThePanel) {
    KeyValueStore::current().setInt("AllCoins", 50);
    OpenWith(Record(true, Mode::Parking, 1));
    EXPECT_TRUE(sp->ShowLevelFinish(3, 500, 200));
    // 50 already owned + 500 income + 200 bonus = 750.
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 750);
    const MM::LevelData level = Stored().maps[0].modes[0].levels[0];
    EXPECT_TRUE(level.completed);
    EXPECT_EQ(level.stars, 3);
    EXPECT_TRUE(log.contains(LogLevel::Info, "LEVEL SALVAT: Map 1 | Mode Parking | Level 1 | Stars 3"));
    EXPECT_TRUE(sp->levelFinishPanel->activeSelf());
    EXPECT_EQ(On({&sp->star01, &sp->star02, &sp->star03, &sp->nextButton}), "1111");
    EXPECT_EQ(Text(sp->finishNrLevel) + " " + Text(sp->income) + " " + Text(sp->bonus) + " " + Text(sp->total),
              "1 500 200 700");

    // The advertisement pays the same again, once.
    sp->DoubleLevelReward();
    // The reward of 700 is added again: 750 + 700 = 1450. The labels double piece by piece, 500 to
    // 1000 and 200 to 400. The second call below must change neither coins nor labels.
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 1450);
    EXPECT_EQ(Text(sp->income) + " " + Text(sp->bonus) + " " + Text(sp->total), "1000 400 1400");
    EXPECT_TRUE(log.contains(LogLevel::Info, "Level reward doubled! +700 coins."));
    sp->DoubleLevelReward();
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 1450);
    EXPECT_EQ(Text(sp->total), "1400");

    // Replaying with fewer stars keeps the best.
    sp->ShowLevelFinish(1, 500, 0);
    EXPECT_EQ(Stored().maps[0].modes[0].levels[0].stars, 3);
    // The panel shows the stars of this run, one, while the record above keeps three.
    EXPECT_EQ(On({&sp->star01, &sp->star02, &sp->star03}), "100");
}

TEST_F(SingleplayerManagerTest, DoublingBeforeAFinishPaysNothing) {
    OpenWith(Record(true, Mode::Parking, 1));
    sp->DoubleLevelReward();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "SingleplayerManager: Nu există o recompensă de dublat."));
    // Checks for the key itself, since a stored 0 would also mean that something had been written.
    EXPECT_FALSE(KeyValueStore::current().hasKey("AllCoins"));
}

TEST_F(SingleplayerManagerTest, LastLevelHidesNextAndNextLevelStoresNothing) {
    OpenWith(Record(true, Mode::Checkpoint, kLevelsPerMode));
    sp->ShowLevelFinish(2, 300, 100);
    EXPECT_FALSE(sp->nextButton->activeSelf());
    // Switched back on by hand, so the check after NextLevel shows that NextLevel hides the button
    // itself and doesn't rely on the finish panel having done so.
    sp->nextButton->setActive(true);
    const std::string before = KeyValueStore::current().getString(MM::SAVE_KEY);
    sp->NextLevel();
    EXPECT_FALSE(sp->nextButton->activeSelf());
    EXPECT_EQ(KeyValueStore::current().getString(MM::SAVE_KEY), before);
}

// Payment doesn't depend on finding the level in the record: the coins arrive, a warning is logged
// and the stored JSON stays identical.
TEST_F(SingleplayerManagerTest, SelectionOutsideTheRecordStillPaysAndLeavesTheRecordUntouched) {
    struct Case {
        int map;
        int level;
        const char* message;
    };
    // Map 2 lies outside a record with one map. Level 3 is valid in the scene, so it isn't
    // clamped, but its index 2 lies outside the two levels left in the record.
    for (const Case& c : {Case{2, 1, "SingleplayerManager: mapIndex invalid."},
                          Case{1, kLevelsPerMode, "SingleplayerManager: levelIndex invalid."}}) {
        MM::MissionsData data = Record(true, Mode::Parking, c.level);
        data.selectedMap = c.map;
        // The scene has the level; the record (from an older build) lists one fewer.
        if (c.map == 1) data.maps[0].modes[0].levels.pop_back();
        KeyValueStore::current().setInt("AllCoins", 0);
        OpenWith(data);
        const std::string before = KeyValueStore::current().getString(MM::SAVE_KEY);
        sp->ShowLevelFinish(3, 500, 200);
        EXPECT_TRUE(log.contains(LogLevel::Warning, c.message));
        EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 700);
        EXPECT_EQ(KeyValueStore::current().getString(MM::SAVE_KEY), before);
        runtime->destroyImmediate(holder);
    }
}

// Only 100 below the limit, a reward of 700 would overflow an int. The balance stops at INT_MAX,
// and doubling leaves it there.
TEST_F(SingleplayerManagerTest, CoinsSaturateInsteadOfWrapping) {
    KeyValueStore::current().setInt("AllCoins", INT_MAX - 100);
    OpenWith(Record(true, Mode::Parking, 1));
    sp->ShowLevelFinish(3, 500, 200);
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), INT_MAX);
    sp->DoubleLevelReward();
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), INT_MAX);
    // A negative amount is subtracted in full: INT_MAX + INT_MIN is -1, so the balance isn't held
    // at zero.
    SingleplayerManager::AddCoins(INT_MIN);
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), -1);
}

TEST_F(SingleplayerManagerTest, NextLevelWritesTheFollowingLevelAndUnpauses) {
    OpenWith(Record(true, Mode::Parking, 1));
    sp->ShowLevelFinish(3, 500, 200);
    // Pausing first gives the last two checks their meaning: time and sound are really stopped, so
    // NextLevel must be what starts them again.
    sp->PauseLevel();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::paused());
    sp->NextLevel();
    EXPECT_EQ(Stored().selectedLevel, 2);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::paused());
}

} // namespace
