/*
 * Adds up unscaled frame time and switches its own object off once the total reaches duration.
 */
#include "LevelGoalBanner.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

void LevelGoalBanner::onFrame() {
    m_shown += platform::Time::unscaledDeltaTime();
    if (m_shown >= duration) object().setActive(false);
}

PLATFORM_REGISTER_COMPONENT(LevelGoalBanner, platform::Component) {
    t.field("duration", &LevelGoalBanner::duration);
}
