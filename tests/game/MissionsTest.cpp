// The mission record under "MISSIONS_DATA" and the mission selection screen.

#include "GameTest.h"

#include "MissionsManagement.h"

#include "platform/ui/Button.h"

#include <nlohmann/json.hpp>

using namespace platform;
using MM = MissionsManagement;

namespace {

// Builds a mission selection screen in code, fills the key-value store, and checks what the screen
// shows and what it writes back. A test stores its record first, then calls Screen to build the
// inactive hierarchy and Open to activate it, which is when the stored text is loaded. After that
// it acts through the Select and Complete calls. Results are read from the buttons' marks or by
// parsing the store again, so saving is checked along with the display. Map and level numbers
// passed to the screen start at 1, while the vectors behind them start at 0.
class MissionsTest : public game_test::GameTest {
protected:
    // A screen with the given number of map and level buttons, created inactive.
    MM* Screen(int maps, int levelCount) {
        // The holder stays inactive until Open, so the component does not start work on lists and
        // pointers that are still being filled below.
        holder = runtime->createObject("Missions");
        holder->setActive(false);
        screen = holder->addComponent<MM>();
        Scene& scene = runtime->activeScene();
        // The number of markers stands for the number of maps on the screen. With maps = 1, only
        // SelectMap(1) is in range.
        for (int m = 0; m < maps; ++m) screen->mapSelectedObjects.emplace_back(scene.createObject("Map", holder));
        screen->parkingSelected = scene.createObject("Parking", holder);
        screen->checkpointSelected = scene.createObject("Checkpoint", holder);
        screen->countdownSelected = scene.createObject("Countdown", holder);
        for (int l = 0; l < levelCount; ++l) {
            Object* button = scene.createObject("Level" + std::to_string(l + 1), holder);
            MM::LevelUI ui;
            ui.levelFinalizat = scene.createObject("Done", button);
            ui.levelProgress = scene.createObject("Current", button);
            ui.levelBlocat = scene.createObject("Locked", button);
            ui.levelSelected = scene.createObject("Selected", button);
            ui.star01 = scene.createObject("Star1", button);
            ui.star02 = scene.createObject("Star2", button);
            ui.star03 = scene.createObject("Star3", button);
            // The struct is copied into the list, so all its pointers have to be set before this
            // point.
            screen->levels.push_back(ui);
        }
        screen->playButton = scene.createObject("Play", holder)->addComponent<ui::Button>();
        return screen;
    }
    // Whatever a test wants loaded must be in the store before this call. With an empty store,
    // activation alone already writes a fresh record.
    void Open() { holder->setActive(true); }
    std::string Stored() const { return KeyValueStore::current().getString(MM::SAVE_KEY); }
    // "F" completed, "P" current, "B" locked, "S" selected, digits for stars.
    std::string Marks(int level) const {
        // Levels count from 1 here, so level must be within 1 and the number of buttons. Level 0
        // would turn into a huge index.
        const MM::LevelUI& ui = screen->levels[static_cast<size_t>(level - 1)];
        std::string out;
        if (ui.levelFinalizat->activeSelf()) out += "F";
        if (ui.levelProgress->activeSelf()) out += "P";
        if (ui.levelBlocat->activeSelf()) out += "B";
        if (ui.levelSelected->activeSelf()) out += "S";
        // The three flags add up as 0 or 1 each. No lit star leaves out the digit, so a completed
        // level without stars reads "F", not "F0".
        const int stars = ui.star01->activeSelf() + ui.star02->activeSelf() + ui.star03->activeSelf();
        if (stars) out += std::to_string(stars);
        return out;
    }

    Object* holder = nullptr;
    MM* screen = nullptr;
};

TEST_F(MissionsTest, EmptyStoreGetsTheFreshRecordAtOnce) {
    Screen(1, 1);
    Open();
    // The whole text is compared, key order included. One map and one level button still give
    // three modes, each with its own one-level list.
    EXPECT_EQ(Stored(), R"({"selectedMap":1,"selectedMode":0,"selectedLevel":1,"isMission":false,"maps":[{"modes":[)"
                        R"({"levels":[{"completed":false,"stars":0}]},{"levels":[{"completed":false,"stars":0}]},)"
                        R"({"levels":[{"completed":false,"stars":0}]}]}]})");
}

TEST_F(MissionsTest, GrowingKeepsEntriesBeyondTheScreenByteIdentical) {
    // This map is larger than the screen built below: four modes instead of three, and three
    // levels in the first mode instead of two. Its second mode is empty, which shows that lists of
    // a map beyond the screen are not filled up either.
    const std::string secondMap =
        R"({"modes":[{"levels":[{"completed":true,"stars":3},{"completed":true,"stars":1},{"completed":false,"stars":0}]},)"
        R"({"levels":[]},{"levels":[{"completed":true,"stars":2}]},{"levels":[{"completed":false,"stars":0}]}]})";
    // The first map has no modes at all, so it is the one that must grow, to three modes of two
    // levels each.
    KeyValueStore::current().setString(
        MM::SAVE_KEY, R"({"selectedMap":2,"selectedMode":0,"selectedLevel":1,"isMission":true,"maps":[{"modes":[]},)" +
                          secondMap + "]}");
    Screen(1, 2);
    Open();
    // The ordered variant keeps keys in the order they were stored, so dump() can be compared with
    // the original text.
    const auto stored = nlohmann::ordered_json::parse(Stored());
    ASSERT_EQ(stored["maps"].size(), 2u);
    EXPECT_EQ(stored["maps"][1].dump(), secondMap);
    EXPECT_EQ(stored["maps"][0]["modes"].size(), 3u);
    EXPECT_EQ(stored["maps"][0]["modes"][2]["levels"].size(), 2u);
    // Levels 1 and 2 are completed and 3 is not, so the stored selection of 1 moves to 3 although
    // the screen has two level buttons.
    EXPECT_EQ(stored["isMission"], true);
    // The first playable level of map 2 counts the levels beyond the buttons.
    EXPECT_EQ(screen->GetSelectedLevel(), 3);
}

TEST_F(MissionsTest, LevelMarksFollowCompletedFlagsAndSelection) {
    struct Case {
        std::vector<int> stars; // -1 not completed, else completed with that many stars
        int select;             // 0: keep the first playable level
        std::vector<std::string> marks;
        bool playable;
    };
    // In the third case level 2 is the current one. Selecting level 3 moves the "S" there but
    // leaves "P" on level 2, and the play button goes off.
    const Case cases[] = {
        {{-1, -1, -1}, 0, {"PS", "B", "B"}, true},
        {{3, -1, -1}, 0, {"F3", "PS", "B"}, true},
        {{3, -1, -1}, 3, {"F3", "P", "BS"}, false},  // a locked level can be selected, not played
        {{3, -1, -1}, 1, {"FS3", "P", "B"}, true},   // a completed level can be replayed
        {{1, 2, 3}, 0, {"F1", "F2", "FS3"}, true},     // all completed: the last is the current choice
        {{1, 2, 3}, 1, {"FS1", "F2", "F3"}, true},
        {{0, -1, 2}, 0, {"F", "PS", "F2"}, true},       // completed with no star
    };
    for (const Case& c : cases) {
        // A record left from the previous case would otherwise carry its selection and stars into
        // this one.
        KeyValueStore::current().deleteAll();
        holder = nullptr;
        MM::MissionsData data;
        data.maps.resize(1);
        data.maps[0].modes.resize(3);
        // -1 becomes not completed with 0 stars, 0 becomes completed with 0 stars, and 2 becomes
        // completed with 2 stars. The max keeps the -1 marker out of the star count.
        for (int s : c.stars) data.maps[0].modes[0].levels.push_back({s >= 0, std::max(0, s)});
        KeyValueStore::current().setString(MM::SAVE_KEY, MM::ToJson(data));
        Screen(1, 3);
        Open();
        // With 0 no call is made, so the marks show the choice the screen made by itself when it
        // opened.
        if (c.select) screen->SelectLevel(c.select);
        for (int l = 1; l <= 3; ++l)
            EXPECT_EQ(Marks(l), c.marks[static_cast<size_t>(l - 1)]) << "level " << l << " of case " << &c - cases;
        EXPECT_EQ(screen->playButton->interactable(), c.playable) << "case " << &c - cases;
        // The screen is removed at once, so two screens never share the store in the next round.
        runtime->destroyImmediate(holder);
    }
}

TEST_F(MissionsTest, ChoosingMapOrModeMovesTheSelectionToItsFirstPlayableLevel) {
    MM::MissionsData data;
    data.maps.resize(2);
    for (auto& map : data.maps) map.modes.resize(3);
    // Only the third mode of the second map has progress. Its first two levels are completed, so
    // its first playable level is 3, while the map's first mode starts at 1.
    data.maps[1].modes[2].levels = {{true, 3}, {true, 1}, {false, 0}};
    KeyValueStore::current().setString(MM::SAVE_KEY, MM::ToJson(data));
    Screen(2, 3);
    Open();
    screen->SelectMap(2);
    EXPECT_EQ(screen->GetSelectedLevel(), 1);
    EXPECT_FALSE(screen->mapSelectedObjects[0]->activeSelf());
    EXPECT_TRUE(screen->mapSelectedObjects[1]->activeSelf());
    screen->SelectCountdown();
    EXPECT_EQ(screen->GetSelectedLevel(), 3);
    EXPECT_TRUE(screen->countdownSelected->activeSelf());
    EXPECT_FALSE(screen->parkingSelected->activeSelf());
    // Reading the store back shows that each choice is saved by the call itself, with no separate
    // save step.
    const auto stored = MM::Parse(Stored());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->selectedMap, 2);
    EXPECT_EQ(stored->selectedMode, MM::MissionMode::Countdown);
    EXPECT_EQ(stored->selectedLevel, 3);
}

TEST_F(MissionsTest, OutOfRangeButtonsWarnAndChangeNothing) {
    Screen(1, 2);
    Open();
    // Taken after Open, because opening writes the record by itself and would make the texts
    // differ.
    const std::string before = Stored();
    // With one map and two levels, these are the numbers just outside the range. SelectLevel and
    // CompleteLevel report a bad level with the same wording, so the number tells them apart.
    screen->SelectMap(0);
    screen->SelectMap(2);
    screen->SelectLevel(3);
    screen->CompleteLevel(0, 3);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Invalid map index: 0"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Invalid map index: 2"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Invalid level index: 3"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Invalid level index: 0"));
    EXPECT_EQ(Stored(), before);
}

TEST_F(MissionsTest, CompletingKeepsTheBestStarsClampedToThree) {
    Screen(1, 2);
    Open();
    // The better result comes first on purpose: the second call would lower 3 to 1 if the stars
    // were simply overwritten. Level 2 then gets 7, which is stored as 3.
    screen->CompleteLevel(1, 3);
    screen->CompleteLevel(1, 1);
    screen->CompleteLevel(2, 7);
    const auto stored = MM::Parse(Stored());
    ASSERT_TRUE(stored.has_value());
    const auto& levels = stored->maps[0].modes[0].levels;
    EXPECT_TRUE(levels[0].completed);
    EXPECT_EQ(levels[0].stars, 3);
    EXPECT_EQ(levels[1].stars, 3);
}

TEST_F(MissionsTest, UnusableStoredRecordIsKeptAsideLoggedAndReplacedByAFreshOne) {
    // The first text is not JSON. The others parse but hold a number out of range: modes run from
    // 0 to 2, and maps from 1 to the single map of this screen.
    const char* texts[] = {
        "{not json",
        R"({"selectedMap":1,"selectedMode":5,"selectedLevel":1,"isMission":false,"maps":[]})",
        R"({"selectedMap":1,"selectedMode":3,"selectedLevel":1,"isMission":false,"maps":[]})", // one past the modes
        R"({"selectedMap":1,"selectedMode":-1,"selectedLevel":1,"isMission":false,"maps":[]})",
        R"({"selectedMap":9,"selectedMode":0,"selectedLevel":1,"isMission":false,"maps":[]})",
        R"({"selectedMap":0,"selectedMode":0,"selectedLevel":1,"isMission":false,"maps":[]})",
    };
    for (const char* text : texts) {
        // This also removes the backup of the previous round. Otherwise the next bad text would be
        // kept under another key and the check on BACKUP_KEY would fail.
        KeyValueStore::current().deleteAll();
        // Clearing the log makes the count of one error below belong to this text alone.
        log.clear();
        KeyValueStore::current().setString(MM::SAVE_KEY, text);
        Screen(1, 1);
        Open();
        EXPECT_EQ(KeyValueStore::current().getString(MM::BACKUP_KEY), text);
        EXPECT_EQ(log.count(LogLevel::Error), 1u) << text;
        const auto stored = MM::Parse(Stored());
        ASSERT_TRUE(stored.has_value()) << text;
        EXPECT_EQ(stored->selectedMap, 1);
        EXPECT_EQ(stored->selectedMode, MM::MissionMode::Parking);
        EXPECT_EQ(stored->maps.size(), 1u);
        runtime->destroyImmediate(holder);
    }
    // A second bad text does not replace the first one kept.
    KeyValueStore::current().setString(MM::BACKUP_KEY, "earlier");
    KeyValueStore::current().setString(MM::SAVE_KEY, "garbage");
    Screen(1, 1);
    Open();
    EXPECT_EQ(KeyValueStore::current().getString(MM::BACKUP_KEY), "earlier");
    // The first backup key is taken, so the new text goes under the same key with "_2" added.
    EXPECT_EQ(KeyValueStore::current().getString(std::string(MM::BACKUP_KEY) + "_2"), "garbage");
}

TEST_F(MissionsTest, LevelNumbersClampToTheLevelList) {
    struct Case {
        int level, count, expected;
    };
    // Numbers above the count fall to the count, as 6 of 5 gives 5, and numbers below 1 rise to 1.
    // For an empty list the lower limit wins: 2 of 0 gives 1, not 0.
    for (const Case& c : {Case{1, 5, 1}, Case{5, 5, 5}, Case{6, 5, 5}, Case{99, 3, 3}, Case{0, 3, 1},
                          Case{-4, 3, 1}, Case{2, 0, 1}})
        EXPECT_EQ(MM::ClampLevel(c.level, c.count), c.expected) << c.level << " of " << c.count;
}

} // namespace
