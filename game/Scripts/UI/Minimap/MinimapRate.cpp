#include "UI/Minimap/MinimapRate.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

#include <limits>

void MinimapRate::onStart() {
    m_camera = object().getComponent<platform::Camera>();
    m_sinceDrawn = std::numeric_limits<int>::max(); // as if the last picture were long ago
}

void MinimapRate::onLateFrame() {
    platform::Camera* camera = m_camera.get();
    if (!camera) return;
    if (m_sinceDrawn < std::numeric_limits<int>::max()) ++m_sinceDrawn;
    const bool draw = frameInterval <= 1 || m_sinceDrawn >= frameInterval;
    if (draw) m_sinceDrawn = 0;
    camera->setEnabled(draw);
}

void MinimapRate::onDisable() {
    // Without the pacing the camera draws every frame again.
    if (platform::Camera* camera = m_camera.get()) camera->setEnabled(true);
}

PLATFORM_REGISTER_COMPONENT(MinimapRate, platform::Component) {
    t.field("frameInterval", &MinimapRate::frameInterval);
}
