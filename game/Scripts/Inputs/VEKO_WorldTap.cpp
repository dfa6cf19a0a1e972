/*
 * Finds at most one new press per frame, mouse before touch, then drops it if a raycast finds an
 * interface element that claims the point.
 */
#include "Inputs/VEKO_WorldTap.h"

#include "UI/VEKO_UI_Drag.h"

#include "platform/core/Object.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/EventSystem.h"

bool VEKO_WorldTap::PressThisFrame(platform::Vec2& screen) {
    platform::InputSystem& input = platform::InputSystem::instance();
    bool pressed = false;
    if (input.mouse().wasPressedThisFrame("press")) {
        pressed = true;
        screen = input.mouse().position();
    } else {
        const platform::Touchscreen& touches = input.touches();
        // Stops at the first touch that began this frame; fingers already down are passed over.
        for (size_t i = 0; i < touches.touchCount() && !pressed; ++i)
            if (touches.touch(i).phase == platform::TouchPhase::Began) {
                pressed = true;
                screen = touches.touch(i).position;
            }
    }
    // screen is written even when an element takes the press, so it means a tap only when this
    // returns true.
    return pressed && !OverInterface(screen);
}

bool VEKO_WorldTap::OverInterface(const platform::Vec2& screen) {
    // Without a running event system no element takes pointer input.
    const platform::ui::EventSystem* events = platform::ui::EventSystem::current();
    if (!events || !events->isActiveAndEnabled()) return false;
    for (const platform::ui::RaycastResult& hit : events->raycastAll(screen)) {
        const platform::Object* element = hit.object.get();
        // A VEKO_UI_Drag hit is skipped without ending the search, so a button also hit at that
        // point still claims it.
        if (element && !element->getComponent<VEKO_UI_Drag>()) return true;
    }
    return false;
}
