#pragma once
// On/off switch: a click flips isOn; the checkmark graphic is enabled
// exactly while on. Toggles in one group with allowSwitchOff false keep
// exactly one on.

#include "platform/core/Event.h"
#include "platform/ui/Selectable.h"

#include <vector>

namespace platform::ui {

class Toggle;

class ToggleGroup : public Component {
    PLATFORM_COMPONENT(ToggleGroup)
public:
    bool allowSwitchOff = false;
    // The toggles of this group that are on.
    std::vector<Toggle*> activeToggles() const;
    void setAllTogglesOff(bool sendCallback = true);
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    PLATFORM_COMPONENT(Toggle)
public:
    Ref<Graphic> graphic;    // checkmark
    Ref<ToggleGroup> group;
    Event<bool> onValueChanged;

    bool isOn() const { return m_isOn; }
    void setIsOn(bool on) { set(on, true); }
    void setIsOnWithoutNotify(bool on) { set(on, false); }

    void onEnable() override;
    void onPointerClick(PointerEventData&) override { flip(); }
    void onSubmit(BaseEventData&) override { flip(); }

private:
    friend class ToggleGroup;
    void flip();
    void set(bool on, bool notify);
    void refreshGraphic();
    bool m_isOn = true;
};

} // namespace platform::ui
