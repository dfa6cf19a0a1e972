/*
 * Turns the pointer's offset from the stored centre into a vector of length at most 1 and places
 * the handle to match. With a radius of 100 pixels, a drag 50 to the right gives 0.5, and one 200
 * to the right gives 1.
 */
#include "UI/VEKO_UI_Joystick.h"

#include "platform/core/TypeRegistry.h"

#include <cmath>

void VEKO_UI_Joystick::onStart() {
    if (backgroundSprite) joystickPosition = backgroundSprite->position();
}

void VEKO_UI_Joystick::onDrag(platform::ui::PointerEventData& data) {
    platform::ui::RectTransform* background = backgroundSprite.get();
    if (!background) return;
    const platform::Vec2 d = data.position - joystickPosition;
    const float radius = background->worldRect().width * 0.5f; // pixels
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A collapsed background has no radius to measure against: it reads centred.
    if (radius <= 0.0f) {
        inputVector = platform::Vec2();
    } else if (length > radius) {
        inputVector = d / length;
    } else {
        inputVector = d / radius;
    }
    // Uses size() and not the on-screen radius, as anchoredPosition is in layout units that canvas
    // scaling can make differ from pixels.
    if (handleSprite) handleSprite->anchoredPosition = inputVector * (background->size().x * 0.5f);
}

void VEKO_UI_Joystick::Recentre() {
    inputVector = platform::Vec2();
    if (handleSprite) handleSprite->anchoredPosition = platform::Vec2();
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Joystick, VEKO_UIComponent) {
    t.field("backgroundSprite", &VEKO_UI_Joystick::backgroundSprite);
    t.field("handleSprite", &VEKO_UI_Joystick::handleSprite);
}
