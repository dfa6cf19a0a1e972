#pragma once
// Base of the interactive widgets: interactable flag, the colour of the
// target graphic for each state, and hover, press and selection tracking.
// A selectable is interactable when its own flag and every canvas group
// above allow it.

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/ui/EventData.h"

namespace platform::ui {

class Graphic;

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.961f, 0.961f, 0.961f, 1.0f};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    Color selectedColor{0.961f, 0.961f, 0.961f, 1.0f};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1.0f;
};

class Selectable : public Component,
                   public IPointerEnterHandler, public IPointerExitHandler, public IPointerDownHandler,
                   public IPointerUpHandler, public ISelectHandler, public IDeselectHandler {
    PLATFORM_COMPONENT(Selectable)
public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    ColorBlock colors;
    Ref<Graphic> targetGraphic; // own graphic when not set at creation

    bool interactable() const { return m_interactable; }
    void setInteractable(bool value);
    // Own flag and the canvas groups above.
    bool isInteractable() const;
    State currentState() const;
    bool isPointerInside() const { return m_pointerInside; }
    bool isPointerDown() const { return m_pointerDown; }

    // Re-applies the state colour (after colours or groups changed).
    void refreshState();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

    void onPointerEnter(PointerEventData&) override;
    void onPointerExit(PointerEventData&) override;
    void onPointerDown(PointerEventData&) override;
    void onPointerUp(PointerEventData&) override;
    void onSelect(BaseEventData&) override;
    void onDeselect(BaseEventData&) override;

protected:
    bool m_interactable = true;
    // True once per press that began while interactable: a press begun on a
    // disabled control never clicks, even when it is enabled before release.
    bool takePressBegun() {
        const bool began = m_pressBegun;
        m_pressBegun = false;
        return began;
    }

private:
    bool m_pressBegun = false;
    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_selected = false;
    State m_appliedState = State::Normal;
};

} // namespace platform::ui
