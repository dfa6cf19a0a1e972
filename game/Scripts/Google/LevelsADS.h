#pragma once
// The single-player finish panel's advertisement: doubles the finished
// mission level's reward through the scene's SingleplayerManager.

#include "Google/DoubleRewardADS.h"

class LevelsADS : public DoubleRewardADS {
    PLATFORM_COMPONENT(LevelsADS)
protected:
    const char* Topic() const override { return "Levels"; }
    const char* DestroyText() const override { return "DESTROY ADS"; }
    const char* DoubledText() const override { return "Levels reward doubled!"; }
    void DoubleTheReward() override;
};
