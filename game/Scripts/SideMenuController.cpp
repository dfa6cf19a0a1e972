/*
 * Places a side menu's buttons at start and then slides them horizontally when the selection
 * changes. onStart sets positions at once, without animation, and records the button flagged as
 * default in currentIndex. SelectButton uses that index to send the previous button back and the
 * new one out, each through an AnimateX routine whose id is kept in m_slides so that a later
 * selection can stop it.
 */
#include "SideMenuController.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

void SideMenuController::onStart() {
    for (size_t i = 0; i < buttons.size(); ++i) {
        platform::ui::RectTransform* rect = buttons[i].rect.get();
        if (!rect) continue;
        SetX(*rect, buttons[i].isDefaultActive ? activeX : normalX);
        if (buttons[i].isDefaultActive) currentIndex = static_cast<int>(i);
    }
}

void SideMenuController::SetX(platform::ui::RectTransform& rect, float x) {
    rect.anchoredPosition = platform::Vec2(x, rect.anchoredPosition.y);
}

void SideMenuController::SelectButton(int index) {
    // Pressing the selected button again changes nothing, so its slide is not restarted.
    if (index == currentIndex || index < 0 || index >= static_cast<int>(buttons.size())) return;
    if (currentIndex >= 0 && currentIndex < static_cast<int>(buttons.size())) {
        for (platform::RoutineId id : m_slides) stopRoutine(id);
        m_slides.clear();
        Slide(currentIndex, normalX);
    }
    Slide(index, activeX);
    currentIndex = index;
}

void SideMenuController::Slide(int index, float target) {
    platform::Ref<platform::ui::RectTransform> rect = buttons[static_cast<size_t>(index)].rect;
    if (!rect) return;
    m_slides.push_back(startRoutine(AnimateX(rect, target)));
}

// Ids of finished slides stay in m_slides until the next selection clears them, so the list's size
// would count too many; the runtime is asked about each id instead.
size_t SideMenuController::runningSlides() const {
    const platform::Runtime& rt = platform::Runtime::current();
    return static_cast<size_t>(std::count_if(m_slides.begin(), m_slides.end(),
                                             [&](platform::RoutineId id) { return rt.isRoutineRunning(id); }));
}

platform::Routine SideMenuController::AnimateX(platform::Ref<platform::ui::RectTransform> rect, float target) {
    for (;;) {
        // Looked up again after every frame, because the button may be destroyed while the routine
        // waits.
        platform::ui::RectTransform* r = rect.get();
        if (!r) co_return;
        const float x = r->anchoredPosition.x;
        if (std::abs(target - x) <= SNAP_DISTANCE) {
            SetX(*r, target);
            co_return;
        }
        // With animSpeed 10 and a 0.02 s frame the step is 0.2 of the gap: from 0 towards 30 the
        // button goes to 6, then 10.8. The clamp makes a frame of 0.1 s or longer land on the
        // target instead of overshooting.
        SetX(*r, x + (target - x) * std::clamp(platform::Time::deltaTime() * animSpeed, 0.0f, 1.0f));
        co_await platform::NextFrame{};
    }
}

bool SideMenuController::CallBound(const std::string& call, int argument) {
    if (call != "SelectButton") return false;
    SelectButton(argument);
    return true;
}

PLATFORM_REGISTER_STRUCT(SideMenuController::MenuButton) {
    t.field("rect", &SideMenuController::MenuButton::rect);
    t.field("isDefaultActive", &SideMenuController::MenuButton::isDefaultActive);
}
PLATFORM_REGISTER_COMPONENT(SideMenuController, platform::Component) {
    t.field("buttons", &SideMenuController::buttons);
    t.field("activeX", &SideMenuController::activeX);
    t.field("normalX", &SideMenuController::normalX);
    t.field("animSpeed", &SideMenuController::animSpeed);
    t.field("currentIndex", &SideMenuController::currentIndex);
}
