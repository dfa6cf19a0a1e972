#pragma once
// One arcade level's tuning: its three-star time and its reward.

#include "platform/core/Component.h"

class LevelSettings : public platform::Component {
    PLATFORM_COMPONENT(LevelSettings)
public:
    float threeStarsTime = 60.0f; // s: T
    int reward = 100;             // coins for completing the level

    float ThreeStarsTime() const { return threeStarsTime; }
    int Reward() const { return reward; }
};
