/*
 * Turns the trigger's Reached call into LevelCompleted, which ignores an ended level.
 */
#include "LevelsArcadeFinal.h"

#include "LevelsArcade.h"

#include "platform/core/TypeRegistry.h"

void LevelsArcadeFinal::Reached(LevelsArcade& level) { level.LevelCompleted(); }

PLATFORM_REGISTER_COMPONENT(LevelsArcadeFinal, LevelsArcadeTrigger) {}
