#pragma once
// The line that tells a player a level's goal as the level starts: shown
// when its object switches on, gone after `duration` seconds of real time,
// so a player who pauses at once still reads it afterwards only as long.

#include "platform/core/Component.h"

class LevelGoalBanner : public platform::Component {
    PLATFORM_COMPONENT(LevelGoalBanner)
public:
    float duration = 6.0f; // s, real time

protected:
    void onEnable() override { m_shown = 0.0f; }
    void onFrame() override;

private:
    float m_shown = 0.0f; // s, real time since it showed
};
