/*
 * Pointer events flip hovering, and the frame step moves the label from its current colour toward
 * the matching end, so a fade reversed midway carries on from where it is.
 */
#include "UI/VEKO_UI_ButtonTextHighlighter.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <algorithm>

void VEKO_UI_ButtonTextHighlighter::onCreate() {
    text = object().getComponentInChildren<platform::ui::Text>(true);
    animator = object().getComponentInChildren<platform::ui::Animator>(true);
    if (text) defaultTextColor = text->color;
}

void VEKO_UI_ButtonTextHighlighter::onFrame() {
    platform::ui::Text* label = text.get();
    if (!label) return;
    // At speed 10 a 0.02 s frame gives t = 0.2, a fifth of the remaining way; a 0.25 s frame would
    // give 2.5, and the cap at 1 stops it overshooting the target.
    const float t = std::min(1.0f, speed * platform::Time::deltaTime());
    label->color = platform::Color::lerp(label->color, hovering ? targetTextColor : defaultTextColor, t);
}

void VEKO_UI_ButtonTextHighlighter::onPointerEnter(platform::ui::PointerEventData&) {
    hovering = true;
    if (animator) animator->restartDefaultState();
}

void VEKO_UI_ButtonTextHighlighter::Reset() {
    hovering = false;
    if (text) text->color = defaultTextColor;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_ButtonTextHighlighter, VEKO_UIComponent) {
    t.field("targetTextColor", &VEKO_UI_ButtonTextHighlighter::targetTextColor);
    t.field("speed", &VEKO_UI_ButtonTextHighlighter::speed);
}
