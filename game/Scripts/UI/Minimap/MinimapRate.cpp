#include "UI/Minimap/MinimapRate.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

namespace {
constexpr float kFirstFrame = 1e9f; // s: as if the last picture were long ago
constexpr float kSlack = 1e-4f;     // s: frame times that add up to the period count as reaching it
} // namespace

void MinimapRate::onStart() {
    m_camera = object().getComponent<platform::Camera>();
    m_sinceDrawn = kFirstFrame;
}

void MinimapRate::onLateFrame() {
    platform::Camera* camera = m_camera.get();
    if (!camera) return;
    if (framesPerSecond <= 0.0f) {
        camera->setEnabled(true);
        return;
    }
    const float period = 1.0f / framesPerSecond;
    m_sinceDrawn += platform::Time::unscaledDeltaTime();
    const bool draw = m_sinceDrawn >= period - kSlack;
    // Late by a fraction of a frame: the next picture comes that much sooner; never a burst.
    if (draw) m_sinceDrawn = m_sinceDrawn >= 2.0f * period ? 0.0f : m_sinceDrawn - period;
    camera->setEnabled(draw);
}

void MinimapRate::onDisable() {
    // Without the pacing the camera draws every frame again.
    if (platform::Camera* camera = m_camera.get()) camera->setEnabled(true);
}

PLATFORM_REGISTER_COMPONENT(MinimapRate, platform::Component) {
    t.field("framesPerSecond", &MinimapRate::framesPerSecond);
}
