/*
 * Registers levelTime and income under the names scene data uses.
 */
#include "CountdownSettings.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(CountdownSettings, platform::Component) {
    t.field("levelTime", &CountdownSettings::levelTime);
    t.field("income", &CountdownSettings::income);
}
