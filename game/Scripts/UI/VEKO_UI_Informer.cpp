/*
 * Shows texts in a panel that hides itself through a countdown. An event or a direct Display call
 * sets time to timer, and onFrame lowers it by the frame's duration until it reaches zero. The
 * event subscription lasts from onEnable to onDisable and is keyed by this object.
 */
#include "UI/VEKO_UI_Informer.h"

#include "Event/VEKO_Events.h"
#include "UI/VEKO_UIShow.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"
#include "platform/ui/Animator.h"

#include <algorithm>

VEKO_UI_Informer* VEKO_UI_Informer::Instance() { return veko_ui::CachedOrFirst(m_Instance); }

void VEKO_UI_Informer::onEnable() {
    VEKO_Events::OnVEKOUIInformer.subscribe(this, [this](const std::string& info) { Display(info); });
}

void VEKO_UI_Informer::onDisable() { VEKO_Events::OnVEKOUIInformer.unsubscribe(this); }

void VEKO_UI_Informer::Display(const std::string& info) {
    platform::ui::Text* label = informerText.get();
    platform::ui::CanvasGroup* panel = cGroup.get();
    if (!label || !panel) return;
    time = timer;
    panel->object().setActive(true);
    // Restarted for each message, so one that arrives while another is showing animates from the
    // beginning too.
    if (auto* animator = label->object().getComponent<platform::ui::Animator>()) animator->restartDefaultState();
    label->text = info;
}

void VEKO_UI_Informer::onFrame() {
    time = std::max(0.0f, time - platform::Time::deltaTime());
    platform::ui::CanvasGroup* panel = cGroup.get();
    // As time starts at 0, a panel left active in the scene is also hidden on the first frame.
    if (time <= 0.0f && panel && panel->object().activeSelf()) panel->object().setActive(false);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Informer, VEKO_UIComponent) {
    t.field("informerText", &VEKO_UI_Informer::informerText);
    t.field("cGroup", &VEKO_UI_Informer::cGroup);
    t.field("timer", &VEKO_UI_Informer::timer);
}
