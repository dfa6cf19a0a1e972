#pragma once
// The level's finish: completes it once the car enters.

#include "LevelsArcadeTrigger.h"

class LevelsArcadeFinal : public LevelsArcadeTrigger {
    PLATFORM_COMPONENT(LevelsArcadeFinal)
protected:
    void Reached(LevelsArcade& level) override;
};
