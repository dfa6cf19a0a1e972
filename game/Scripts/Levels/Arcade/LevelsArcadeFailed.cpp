/*
 * Turns the trigger's Reached call into LevelFailed, which ignores an ended level.
 */
#include "LevelsArcadeFailed.h"

#include "LevelsArcade.h"

#include "platform/core/TypeRegistry.h"

void LevelsArcadeFailed::Reached(LevelsArcade& level) { level.LevelFailed(); }

PLATFORM_REGISTER_COMPONENT(LevelsArcadeFailed, LevelsArcadeTrigger) {}
