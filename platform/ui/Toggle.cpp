/*
 * Keeps a toggle's state, its checkmark and the rest of its group in step. Clicks, submits and
 * both setters end in Toggle::set, which may refuse a switch-off, then changes the state, turns
 * off the group's other toggles and raises the events. A group holds no member list; it searches
 * the runtime's toggles whenever asked.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Graphic.h"

namespace platform::ui {

std::vector<Toggle*> ToggleGroup::activeToggles() const {
    std::vector<Toggle*> out;
    if (Runtime* r = Runtime::currentOrNull())
        for (Toggle* t : r->findAllOfType<Toggle>(true))
            if (t->group.get() == this && t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::setAllTogglesOff(bool sendCallback) {
    const bool allowed = allowSwitchOff;
    // Without this, set would refuse to turn off the last toggle.
    allowSwitchOff = true;
    for (Toggle* t : activeToggles()) t->set(false, sendCallback);
    allowSwitchOff = allowed;
}

void Toggle::onEnable() {
    Selectable::onEnable();
    refreshGraphic();
}

void Toggle::flip() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    setIsOn(!m_isOn);
}

void Toggle::set(bool on, bool notify) {
    ToggleGroup* g = group.get();
    // The last toggle on in a group that needs one stays on.
    if (!on && m_isOn && g && !g->allowSwitchOff && g->activeToggles().size() <= 1) return;
    if (on == m_isOn) return;
    // Stored before the listeners run, so they read the new state.
    m_isOn = on;
    if (on && g)
        for (Toggle* other : g->activeToggles())
            if (other != this) {
                other->m_isOn = false;
                other->refreshGraphic();
                if (notify) other->onValueChanged.raise(false);
            }
    refreshGraphic();
    if (notify) onValueChanged.raise(on);
}

void Toggle::refreshGraphic() {
    if (Graphic* g = graphic.get()) g->setEnabled(m_isOn);
}

PLATFORM_REGISTER_COMPONENT(ToggleGroup, Component) { t.field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }
PLATFORM_REGISTER_COMPONENT(Toggle, Selectable) {
    t.field("graphic", &Toggle::graphic);
    t.field("group", &Toggle::group);
    // Loading uses the silent setter, so it raises no onValueChanged.
    t.property("isOn", &Toggle::isOn, &Toggle::setIsOnWithoutNotify);
}

} // namespace platform::ui
