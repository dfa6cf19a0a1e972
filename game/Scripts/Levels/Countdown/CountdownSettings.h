#pragma once
// One countdown level's tuning. T is the three-star time; the clock starts at
// T × 1.2 × 1.2, the one-star limit.

#include "platform/core/Component.h"

class CountdownSettings : public platform::Component {
    PLATFORM_COMPONENT(CountdownSettings)
public:
    static constexpr float kStarStep = 1.2f; // each lost star allows this much more time

    float levelTime = 60.0f; // s: T
    int income = 500;        // coins for arriving

    float LevelTime() const { return levelTime; }
    float Time3Stars() const { return levelTime; }
    float Time2Stars() const { return levelTime * kStarStep; }
    float Time1Star() const { return levelTime * kStarStep * kStarStep; }
    int Income() const { return income; }
};
