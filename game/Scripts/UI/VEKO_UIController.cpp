/*
 * Ramps a held button's input up and a released one's down, scaled by frame time so the speed does
 * not depend on frame rate; at the default 5 per second a full press takes 0.2 s.
 */
#include "UI/VEKO_UIController.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <algorithm>

void VEKO_UIController::onCreate() { button = object().getComponent<platform::ui::Button>(); }

void VEKO_UIController::onFrame() {
    const platform::ui::Button* own = button.get();
    if (own && !own->isInteractable()) {
        Release();
        return;
    }
    const float dt = platform::Time::deltaTime();
    input += isPressing ? sensitivity * dt : -gravity * dt;
    input = std::clamp(input, 0.0f, 1.0f);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UIController, VEKO_UIComponent) {
    t.field("sensitivity", &VEKO_UIController::sensitivity);
    t.field("gravity", &VEKO_UIController::gravity);
}
