#pragma once
// Dropdown: a list of options with one chosen (value). A click opens a
// list of the options under the dropdown, on top of its canvas, with a
// screen-wide blocker behind it; choosing an option sets the value and
// closes the list, a click on the blocker closes it.

#include "platform/core/Event.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"

#include <string>
#include <vector>

namespace platform::ui {

class Text;

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
    PLATFORM_COMPONENT(Dropdown)
public:
    struct OptionData {
        std::string text;
        Sprite image;
    };

    static constexpr float kItemHeight = 30.0f; // canvas units per list row when the dropdown has no height
    static constexpr Color kListColor{1, 1, 1, 1};
    static constexpr Color kItemTextColor{0.196f, 0.196f, 0.196f, 1};

    std::vector<OptionData> options;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    Event<int> onValueChanged;

    int value() const { return m_value; }
    // Clamped to the options; listeners hear changes only.
    void setValue(int v) { set(v, true); }
    void setValueWithoutNotify(int v) { set(v, false); }
    void addOptions(const std::vector<std::string>& texts);
    void clearOptions();
    void refreshShownValue();

    void show();
    void hide();
    bool isExpanded() const { return static_cast<bool>(m_list); }
    // The open list's root (for tests and styling), nullptr when closed.
    Object* list() const { return m_list.get(); }

    void onEnable() override;
    void onDisable() override;
    void onPointerClick(PointerEventData&) override { show(); }
    void onSubmit(BaseEventData&) override { show(); }
    void onCancel(BaseEventData&) override { hide(); }

private:
    void set(int v, bool notify);

    int m_value = 0;
    Ref<Object> m_list;
    Ref<Object> m_blocker;
};

} // namespace platform::ui
