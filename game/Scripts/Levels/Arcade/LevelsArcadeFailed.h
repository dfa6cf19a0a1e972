#pragma once
// A failure zone: fails the level once the car enters.

#include "LevelsArcadeTrigger.h"

class LevelsArcadeFailed : public LevelsArcadeTrigger {
    PLATFORM_COMPONENT(LevelsArcadeFailed)
protected:
    void Reached(LevelsArcade& level) override;
};
