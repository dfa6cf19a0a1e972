#pragma once
// Stands in for the single-player controller's end panels in level tests:
// records what the level reported.

#include "Levels/ILevelEndPanel.h"

#include "platform/core/Component.h"

struct LevelEndPanelStub : platform::Component, ILevelEndPanel {
    PLATFORM_COMPONENT(LevelEndPanelStub)
public:
    int finishes = 0, failures = 0;
    int stars = -1, income = -1, bonus = -1;
    bool ShowLevelFinish(int s, int i, int b) override {
        ++finishes;
        stars = s;
        income = i;
        bonus = b;
        return true;
    }
    bool ShowLevelFailed() override {
        ++failures;
        return true;
    }
};
