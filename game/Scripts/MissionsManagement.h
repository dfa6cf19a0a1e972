#pragma once
// The mission selection screen of the main menu and the mission record it
// owns, stored as compact JSON under "MISSIONS_DATA": the current choice
// (map 1-based, mode, level 1-based, mission or open world) and, per map,
// mode and level, the completed flag and the best stars. The record is only
// ever grown to what the screen offers, never shrunk; every change is saved
// and flushed at once.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/data/JsonRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class Button;
}

class MissionsManagement : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(MissionsManagement)
public:
    enum class MissionMode { Parking, Checkpoint, Countdown };
    static constexpr int kModeCount = 3;

    struct LevelData {
        bool completed = false;
        int stars = 0; // best, 0..3
    };
    struct ModeData {
        std::vector<LevelData> levels; // index = level - 1
    };
    struct MapData {
        std::vector<ModeData> modes; // index = MissionMode
    };
    struct MissionsData {
        int selectedMap = 1;
        MissionMode selectedMode = MissionMode::Parking;
        int selectedLevel = 1;
        bool isMission = false;
        std::vector<MapData> maps; // index = map - 1
    };
    // The marks of one level button.
    struct LevelUI {
        platform::Ref<platform::Object> levelFinalizat; // completed
        platform::Ref<platform::Object> levelProgress;  // the first playable level
        platform::Ref<platform::Object> levelBlocat;    // locked
        platform::Ref<platform::Object> levelSelected;
        platform::Ref<platform::Object> star01;
        platform::Ref<platform::Object> star02;
        platform::Ref<platform::Object> star03;
    };

    static constexpr const char* SAVE_KEY = "MISSIONS_DATA";
    // A stored text that cannot be used is kept under this key (numbered when taken).
    static constexpr const char* BACKUP_KEY = "MISSIONS_DATA_BACKUP";

    // ---- buttons -------------------------------------------------------
    void Mission();
    void OpenWorld();
    void SelectMap(int mapIndex);
    void SelectParking() { SelectMode(MissionMode::Parking); }
    void SelectCheckpoint() { SelectMode(MissionMode::Checkpoint); }
    void SelectCountdown() { SelectMode(MissionMode::Countdown); }
    void SelectLevel(int levelIndex);
    void CompleteLevel(int levelIndex, int stars);
    int GetSelectedMap() const { return missionsData.selectedMap; }
    int GetSelectedMode() const { return static_cast<int>(missionsData.selectedMode); }
    int GetSelectedLevel() const { return missionsData.selectedLevel; }
    bool CallBound(const std::string& call, int argument) override;

    // ---- the record ------------------------------------------------------
    void SelectMode(MissionMode mode);
    void SaveData();
    // The stored record; a fresh one when the key is missing, or when its
    // text is unreadable or names a mode or map outside the lists (the text
    // is then kept under the backup key and the fault logged).
    void LoadData();
    void InitializeDataIfNeeded();
    // 1-based first level not completed; the last level when all are; 1 for none.
    int GetFirstPlayableLevel() const;
    // Levels of the chosen map and mode; none when the choice is outside the record.
    const ModeData* GetCurrentModeData() const;
    ModeData* GetCurrentModeData();
    // The record read from text, none when it cannot be read.
    static std::optional<MissionsData> Parse(const std::string& text);
    static std::string ToJson(const MissionsData& data);
    // A level number inside 1..levelCount (1 for an empty list).
    static int ClampLevel(int level, int levelCount);

    // ---- scene data ----------------------------------------------------------
    std::vector<platform::Ref<platform::Object>> mapSelectedObjects; // one per map
    platform::Ref<platform::Object> parkingSelected;
    platform::Ref<platform::Object> checkpointSelected;
    platform::Ref<platform::Object> countdownSelected;
    std::vector<LevelUI> levels; // one per level button
    platform::Ref<platform::ui::Button> playButton;

    MissionsData missionsData;

protected:
    void onCreate() override;

private:
    void UpdateAllVisuals();
    void UpdateMapVisual();
    void UpdateModeVisual();
    void UpdateLevelsVisual();
    void UpdateStars(const LevelUI& ui, int stars);
    void UpdatePlayButton();
    void KeepBadText(const std::string& text, const std::string& why);
};

PLATFORM_JSON_RECORD(MissionsManagement::LevelData, completed, stars)
PLATFORM_JSON_RECORD(MissionsManagement::ModeData, levels)
PLATFORM_JSON_RECORD(MissionsManagement::MapData, modes)
PLATFORM_JSON_RECORD(MissionsManagement::MissionsData, selectedMap, selectedMode, selectedLevel, isMission, maps)
