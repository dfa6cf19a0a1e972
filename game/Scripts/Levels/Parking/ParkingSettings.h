#pragma once
// One parking level's tuning: T, the three-star time, and the income. The
// two- and one-star times follow from T (each 1.2 times the one before); the
// one-star time is also the level's whole clock.

#include "Base/VEKO_GenericComponent.h"

class ParkingSettings : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(ParkingSettings)
public:
    static constexpr float kStarStep = 1.2f; // each lower star allows this much more time

    float levelTime = 30.0f; // s, T
    int income = 500;        // coins paid for finishing

    float LevelTime() const { return levelTime; }
    float Time3Stars() const { return levelTime; }
    float Time2Stars() const { return levelTime * kStarStep; }
    float Time1Star() const { return levelTime * kStarStep * kStarStep; }
    int Income() const { return income; }
};
