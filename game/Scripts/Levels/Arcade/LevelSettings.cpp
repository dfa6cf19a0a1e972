/*
 * Registers a level's three-star time and reward as named fields.
 */
#include "LevelSettings.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(LevelSettings, platform::Component) {
    t.field("threeStarsTime", &LevelSettings::threeStarsTime);
    t.field("reward", &LevelSettings::reward);
}
