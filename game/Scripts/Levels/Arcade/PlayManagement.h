#pragma once
// The menu's arcade level grid: each button shows completed (with its stars),
// current or locked, read from "ArcadeUnlockedLevel" and
// "ArcadeLevelStars_" + n. It switches marks only; pressing is the menu's.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <vector>

class PlayManagement : public platform::Component {
    PLATFORM_COMPONENT(PlayManagement)
public:
    static constexpr const char* UnlockedLevelKey = "ArcadeUnlockedLevel";
    static constexpr const char* StarsKey = "ArcadeLevelStars_";

    struct LevelUI {
        platform::Ref<platform::Object> completed, current, locked;
        platform::Ref<platform::Object> star1, star2, star3;
    };

    std::vector<LevelUI> levels; // level n at n - 1

    void RefreshLevelsArcade();

protected:
    void onStart() override;
};
