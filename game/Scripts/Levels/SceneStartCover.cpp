/*
 * Counts its late frames and deactivates its own object at the limit.
 */
#include "SceneStartCover.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

void SceneStartCover::onLateFrame() {
    // With frames at 3, the third call deactivates it.
    if (++m_seen >= frames) object().setActive(false);
}

PLATFORM_REGISTER_COMPONENT(SceneStartCover, platform::Component) {
    t.field("frames", &SceneStartCover::frames);
}
