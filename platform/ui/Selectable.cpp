/*
 * Tracks hover, press and selection as separate flags and turns them into one state, whose colour
 * becomes the target graphic's tint. The event handlers change a flag and call refreshState, which
 * asks currentState and remembers what it applied. onFrame compares against that memory to catch
 * changes no event reports. Button and EventTrigger are registered here as well.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Graphic.h"

namespace platform::ui {

void Selectable::setInteractable(bool value) {
    m_interactable = value;
    refreshState();
}

bool Selectable::isInteractable() const { return m_interactable && CanvasGroup::groupsAllowInteraction(object()); }

// The order of the tests is the priority: a selected control under the pointer shows Selected, and
// a held one shows Pressed even after the pointer has left it.
Selectable::State Selectable::currentState() const {
    if (!isInteractable()) return State::Disabled;
    if (m_pointerDown) return State::Pressed;
    if (m_selected) return State::Selected;
    if (m_pointerInside) return State::Highlighted;
    return State::Normal;
}

void Selectable::refreshState() {
    // Data loads and clones set the flag before the component has an object.
    if (!hasObject()) return;
    // Stored even without a graphic, or onFrame would see a difference on each frame.
    m_appliedState = currentState();
    Graphic* g = targetGraphic.get();
    if (!g) return;
    Color c = colors.normalColor;
    switch (m_appliedState) {
    case State::Normal: c = colors.normalColor; break;
    case State::Highlighted: c = colors.highlightedColor; break;
    case State::Pressed: c = colors.pressedColor; break;
    case State::Selected: c = colors.selectedColor; break;
    case State::Disabled: c = colors.disabledColor; break;
    }
    g->tint = c * colors.colorMultiplier;
}

void Selectable::onCreate() {
    if (!targetGraphic) targetGraphic = object().getComponent<Graphic>();
}

void Selectable::onEnable() { refreshState(); }

// The flags are dropped so that a control disabled in mid-press does not come back pressed or
// selected. The tint is written directly, as no state colour should remain.
void Selectable::onDisable() {
    m_pointerInside = m_pointerDown = m_selected = false;
    if (Graphic* g = targetGraphic.get()) g->tint = Color::white();
}

void Selectable::onFrame() {
    // Canvas groups above may change without telling us.
    if (currentState() != m_appliedState) refreshState();
}

void Selectable::onPointerEnter(PointerEventData&) {
    m_pointerInside = true;
    refreshState();
}
void Selectable::onPointerExit(PointerEventData&) {
    m_pointerInside = false;
    refreshState();
}
void Selectable::onPointerDown(PointerEventData&) {
    // Written on each press, so a refused press also wipes a leftover true from an earlier one.
    m_pressBegun = isInteractable();
    if (!m_pressBegun) return;
    m_pointerDown = true;
    refreshState();
}
// Clears the flag without asking isInteractable; a control disabled while held would otherwise
// stay down.
void Selectable::onPointerUp(PointerEventData&) {
    m_pointerDown = false;
    refreshState();
}
void Selectable::onSelect(BaseEventData&) {
    // Recorded even while disabled; the colour shows once the control is interactable again.
    m_selected = true;
    refreshState();
}
void Selectable::onDeselect(BaseEventData&) {
    m_selected = false;
    refreshState();
}

PLATFORM_REGISTER_STRUCT(ColorBlock) {
    t.field("normalColor", &ColorBlock::normalColor);
    t.field("highlightedColor", &ColorBlock::highlightedColor);
    t.field("pressedColor", &ColorBlock::pressedColor);
    t.field("selectedColor", &ColorBlock::selectedColor);
    t.field("disabledColor", &ColorBlock::disabledColor);
    t.field("colorMultiplier", &ColorBlock::colorMultiplier);
}
PLATFORM_REGISTER_COMPONENT(Selectable, Component) {
    t.field("colors", &Selectable::colors);
    t.field("targetGraphic", &Selectable::targetGraphic);
    // Goes through the setter, so a change at run time recolours the graphic at once.
    t.property("interactable", &Selectable::interactable, &Selectable::setInteractable);
}
PLATFORM_REGISTER_COMPONENT(Button, Selectable) {}
PLATFORM_REGISTER_COMPONENT(EventTrigger, Component) {}

} // namespace platform::ui
