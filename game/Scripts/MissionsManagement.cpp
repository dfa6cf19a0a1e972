/*
 * Keeps the mission choice and progress in one record and mirrors it onto the menu's marks. On
 * creation the record is loaded, grown to fit the screen, pointed at its first playable level,
 * drawn and saved. After that the Select methods change the record, redraw the marks that depend
 * on it and save. Levels are looked up through the selected map and mode, so those two must be set
 * before a playable level is worked out.
 */
#include "MissionsManagement.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Button.h"

#include <algorithm>

using platform::KeyValueStore;
namespace Log = platform::Log;

namespace {
// A mark that is not assigned or no longer exists is skipped, so a screen may leave marks out.
void SetOn(const platform::Ref<platform::Object>& mark, bool on) {
    if (platform::Object* object = mark.get()) object->setActive(on);
}

// 1 <= index <= count, else the warning "Invalid <what> index: <index>".
bool ValidIndex(int index, size_t count, const char* what) {
    // The lower bound matters for 0, which would pass the count test and then become -1 when
    // callers subtract 1.
    if (index >= 1 && static_cast<size_t>(index) <= count) return true;
    Log::warning(std::string("Invalid ") + what + " index: " + std::to_string(index));
    return false;
}
} // namespace

std::optional<MissionsManagement::MissionsData> MissionsManagement::Parse(const std::string& text) {
    return platform::json::fromJson<MissionsData>(text);
}

std::string MissionsManagement::ToJson(const MissionsData& data) { return platform::json::toJson(data); }

// The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when its
// bounds are reversed. ClampLevel(7, 5) gives 5 and ClampLevel(3, 0) gives 1.
int MissionsManagement::ClampLevel(int level, int levelCount) { return std::clamp(level, 1, std::max(1, levelCount)); }

void MissionsManagement::onCreate() {
    LoadData();
    InitializeDataIfNeeded();
    // The stored level is replaced on every start, which is why LoadData does not check it. The
    // map and mode from the record decide which levels are searched.
    missionsData.selectedLevel = GetFirstPlayableLevel();
    UpdateAllVisuals();
    SaveData();
}

void MissionsManagement::KeepBadText(const std::string& text, const std::string& why) {
    KeyValueStore& store = KeyValueStore::current();
    std::string key = BACKUP_KEY;
    // Looks for a free key so an earlier backup is not overwritten: first BACKUP_KEY itself, then
    // the same name with _2, _3 and so on.
    for (int n = 2; store.hasKey(key); ++n) key = std::string(BACKUP_KEY) + "_" + std::to_string(n);
    store.setString(key, text);
    // Flushed here because onCreate soon saves the fresh record over the text under SAVE_KEY.
    store.flush();
    Log::error("MISSIONS_DATA " + why + "; the text is kept under " + key + " and the mission record starts fresh");
}

void MissionsManagement::LoadData() {
    KeyValueStore& store = KeyValueStore::current();
    // Reset first, so each early return below leaves a fresh record and not a half-accepted one.
    missionsData = MissionsData{};
    if (!store.hasKey(SAVE_KEY)) return;
    const std::string text = store.getString(SAVE_KEY);
    std::optional<MissionsData> parsed = Parse(text);
    if (!parsed) {
        KeepBadText(text, "cannot be read");
        return;
    }
    // Tested as a number because the enum type itself does not stop a value without a matching
    // mode.
    const int mode = static_cast<int>(parsed->selectedMode);
    if (mode < 0 || mode >= kModeCount) {
        KeepBadText(text, "holds the mode " + std::to_string(mode) + " outside 0..2");
        return;
    }
    // The larger count is the limit, so a record with more maps than the screen is still accepted:
    // with 2 map marks and 4 stored maps, map 3 passes. With no maps on either side only map 1
    // does.
    const int mapCount = static_cast<int>(std::max(mapSelectedObjects.size(), parsed->maps.size()));
    if (parsed->selectedMap < 1 || parsed->selectedMap > std::max(1, mapCount)) {
        KeepBadText(text, "holds the map " + std::to_string(parsed->selectedMap) + " outside the list");
        return;
    }
    missionsData = std::move(*parsed);
}

void MissionsManagement::InitializeDataIfNeeded() {
    const size_t mapCount = mapSelectedObjects.size();
    // Resizing only upwards keeps existing progress and fills new entries with defaults. If 10
    // levels are stored and the screen has 12, two uncompleted ones are added; if it has 8, all 10
    // stay.
    if (missionsData.maps.size() < mapCount) missionsData.maps.resize(mapCount);
    for (size_t m = 0; m < mapCount; ++m) {
        std::vector<ModeData>& modes = missionsData.maps[m].modes;
        if (modes.size() < kModeCount) modes.resize(kModeCount);
        for (size_t k = 0; k < kModeCount; ++k)
            if (modes[k].levels.size() < levels.size()) modes[k].levels.resize(levels.size());
    }
    SaveData();
}

const MissionsManagement::ModeData* MissionsManagement::GetCurrentModeData() const {
    const int map = missionsData.selectedMap - 1;
    const int mode = static_cast<int>(missionsData.selectedMode);
    // The sign is tested before the cast, since a negative int would turn into a huge size_t.
    if (map < 0 || static_cast<size_t>(map) >= missionsData.maps.size()) return nullptr;
    const std::vector<ModeData>& modes = missionsData.maps[static_cast<size_t>(map)].modes;
    if (mode < 0 || static_cast<size_t>(mode) >= modes.size()) return nullptr;
    return &modes[static_cast<size_t>(mode)];
}

MissionsManagement::ModeData* MissionsManagement::GetCurrentModeData() {
    // as_const selects the const overload; without it this method would call itself. Casting const
    // away is allowed because this object is not const here.
    return const_cast<ModeData*>(std::as_const(*this).GetCurrentModeData());
}

int MissionsManagement::GetFirstPlayableLevel() const {
    const ModeData* data = GetCurrentModeData();
    if (!data || data->levels.empty()) return 1;
    // The first gap counts, whatever follows it: with levels 1 and 3 completed, the result is 2.
    for (size_t i = 0; i < data->levels.size(); ++i)
        if (!data->levels[i].completed) return static_cast<int>(i) + 1;
    return static_cast<int>(data->levels.size());
}

void MissionsManagement::SaveData() {
    KeyValueStore& store = KeyValueStore::current();
    store.setString(SAVE_KEY, ToJson(missionsData));
    store.flush();
}

void MissionsManagement::Mission() {
    missionsData.isMission = true;
    SaveData();
}

void MissionsManagement::OpenWorld() {
    missionsData.isMission = false;
    SaveData();
}

void MissionsManagement::SelectMap(int mapIndex) {
    if (!ValidIndex(mapIndex, mapSelectedObjects.size(), "map")) return;
    // The new map must be stored before the level is chosen, since GetFirstPlayableLevel reads it.
    // Progress is kept per map, so the previous level number may not suit the new one.
    missionsData.selectedMap = mapIndex;
    missionsData.selectedLevel = GetFirstPlayableLevel();
    UpdateMapVisual();
    UpdateLevelsVisual();
    SaveData();
}

void MissionsManagement::SelectMode(MissionMode mode) {
    missionsData.selectedMode = mode;
    missionsData.selectedLevel = GetFirstPlayableLevel();
    UpdateModeVisual();
    UpdateLevelsVisual();
    SaveData();
}

void MissionsManagement::SelectLevel(int levelIndex) {
    // Any level with a button can be selected, even a locked one; UpdatePlayButton then decides
    // whether it can be started.
    if (!ValidIndex(levelIndex, levels.size(), "level")) return;
    missionsData.selectedLevel = levelIndex;
    UpdateLevelsVisual();
    SaveData();
}

void MissionsManagement::CompleteLevel(int levelIndex, int stars) {
    ModeData* data = GetCurrentModeData();
    // The limit comes from the record, not the buttons. Without mode data it is 0, so each index
    // is refused before data is dereferenced.
    if (!ValidIndex(levelIndex, data ? data->levels.size() : 0, "level")) return;
    LevelData& level = data->levels[static_cast<size_t>(levelIndex - 1)];
    level.completed = true;
    // A replay cannot lower the best result: 2 stored stars and a new 1 stay 2, while a passed 5
    // counts as 3.
    level.stars = std::max(level.stars, std::clamp(stars, 0, 3));
    SaveData();
}

void MissionsManagement::UpdateAllVisuals() {
    UpdateMapVisual();
    UpdateModeVisual();
    UpdateLevelsVisual();
}

void MissionsManagement::UpdateMapVisual() {
    for (size_t i = 0; i < mapSelectedObjects.size(); ++i)
        SetOn(mapSelectedObjects[i], missionsData.selectedMap == static_cast<int>(i) + 1);
}

void MissionsManagement::UpdateModeVisual() {
    SetOn(parkingSelected, missionsData.selectedMode == MissionMode::Parking);
    SetOn(checkpointSelected, missionsData.selectedMode == MissionMode::Checkpoint);
    SetOn(countdownSelected, missionsData.selectedMode == MissionMode::Countdown);
}

void MissionsManagement::UpdateLevelsVisual() {
    const ModeData* data = GetCurrentModeData();
    const int playable = GetFirstPlayableLevel();
    for (size_t i = 0; i < levels.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        // A button with no entry in the record is drawn as an uncompleted level without stars.
        const LevelData level = data && i < data->levels.size() ? data->levels[i] : LevelData{};
        const LevelUI& ui = levels[i];
        SetOn(ui.levelSelected, missionsData.selectedLevel == n);
        SetOn(ui.levelFinalizat, level.completed);
        // With levels 1 and 2 of 5 completed, playable is 3: level 3 gets the progress mark, and 4
        // and 5 are blocked. A completed level beyond playable shows as completed, not blocked.
        SetOn(ui.levelProgress, !level.completed && n == playable);
        SetOn(ui.levelBlocat, !level.completed && n > playable);
        UpdateStars(ui, level.stars);
    }
    UpdatePlayButton();
}

void MissionsManagement::UpdateStars(const LevelUI& ui, int stars) {
    // The stars fill in order, so a value of 2 lights star01 and star02.
    SetOn(ui.star01, stars > 0);
    SetOn(ui.star02, stars > 1);
    SetOn(ui.star03, stars > 2);
}

void MissionsManagement::UpdatePlayButton() {
    platform::ui::Button* button = playButton.get();
    if (!button) return;
    const ModeData* data = GetCurrentModeData();
    const int selected = missionsData.selectedLevel;
    // Guards the selected - 1 index below, which && reads only when this holds. Completed levels
    // stay playable, so they can be repeated.
    const bool inRange = data && selected >= 1 && static_cast<size_t>(selected) <= data->levels.size();
    button->setInteractable(inRange && (data->levels[static_cast<size_t>(selected - 1)].completed ||
                                        selected == GetFirstPlayableLevel()));
}

// Maps a button's call name to its method; argument matters only to SelectMap and SelectLevel.
// True means the name was known, even if the method then refused the index.
bool MissionsManagement::CallBound(const std::string& call, int argument) {
    if (call == "Mission") Mission();
    else if (call == "OpenWorld") OpenWorld();
    else if (call == "SelectMap") SelectMap(argument);
    else if (call == "SelectParking") SelectParking();
    else if (call == "SelectCheckpoint") SelectCheckpoint();
    else if (call == "SelectCountdown") SelectCountdown();
    else if (call == "SelectLevel") SelectLevel(argument);
    else return false;
    return true;
}

PLATFORM_REGISTER_STRUCT(MissionsManagement::LevelUI) {
    t.field("levelFinalizat", &MissionsManagement::LevelUI::levelFinalizat);
    t.field("levelProgress", &MissionsManagement::LevelUI::levelProgress);
    t.field("levelBlocat", &MissionsManagement::LevelUI::levelBlocat);
    t.field("levelSelected", &MissionsManagement::LevelUI::levelSelected);
    t.field("star01", &MissionsManagement::LevelUI::star01);
    t.field("star02", &MissionsManagement::LevelUI::star02);
    t.field("star03", &MissionsManagement::LevelUI::star03);
}
// Only the scene references are registered here. The record is not a field, as it travels through
// the key-value store.
PLATFORM_REGISTER_COMPONENT(MissionsManagement, platform::Component) {
    t.field("mapSelectedObjects", &MissionsManagement::mapSelectedObjects);
    t.field("parkingSelected", &MissionsManagement::parkingSelected);
    t.field("checkpointSelected", &MissionsManagement::checkpointSelected);
    t.field("countdownSelected", &MissionsManagement::countdownSelected);
    t.field("levels", &MissionsManagement::levels);
    t.field("playButton", &MissionsManagement::playButton);
}
