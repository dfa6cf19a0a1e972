#pragma once
// The arcade finish panel's advertisement: doubles the finished level's
// reward through the arcade level controller (the scene's one when unset).

#include "Google/DoubleRewardADS.h"

class LevelsArcade;

class ArcadeADS : public DoubleRewardADS {
    PLATFORM_COMPONENT(ArcadeADS)
public:
    platform::Ref<LevelsArcade> levelsArcade;

protected:
    const char* Topic() const override { return "Arcade"; }
    const char* DestroyText() const override { return "Destroy Arcade rewarded ad"; }
    const char* DoubledText() const override { return "Arcade reward doubled!"; }
    void DoubleTheReward() override;
    void onStart() override;
};
