#pragma once
// Single- or multi-line text entry. Selecting the field (a press on it)
// focuses it; typed text arrives from the event system (the window's text
// input), editing keys move the caret and delete. Return submits (single
// line), Escape restores the text from before the edit; losing focus ends
// the edit. characterLimit counts code points (0: no limit).

#include "platform/core/Event.h"
#include "platform/ui/Selectable.h"

#include <string>

namespace platform::ui {

class Text;

class InputField : public Selectable, public ITextInputHandler {
    PLATFORM_COMPONENT(InputField)
public:
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric };

    Ref<Text> textComponent;
    Ref<Graphic> placeholder; // shown while the text is empty
    int characterLimit = 0;
    LineType lineType = LineType::SingleLine;
    ContentType contentType = ContentType::Standard;
    bool readOnly = false;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onSubmit;  // Return in a single-line or submit field
    Event<const std::string&> onEndEdit; // focus lost, submitted or cancelled

    const std::string& text() const { return m_text; }
    // Cut to the limit; listeners hear changes only.
    void setText(const std::string& text) { set(text, true); }
    void setTextWithoutNotify(const std::string& text) { set(text, false); }

    bool isFocused() const { return m_focused; }
    void activateInputField();
    void deactivateInputField();
    size_t caretPosition() const { return m_caret; } // code points from the start

    void onEnable() override;
    void onDisable() override;
    void onSelect(BaseEventData& data) override;
    void onDeselect(BaseEventData& data) override;
    void onTextInput(const std::string& utf8) override;
    void onEditKey(EditKey key) override;

private:
    void set(const std::string& text, bool notify);
    bool accepts(uint32_t codepoint, const std::u32string& current, size_t at) const;
    void applyEdit(std::u32string next, size_t caret);
    void refreshDisplay();
    void endEdit();

    std::string m_text;
    std::string m_originalText; // at focus, for Escape
    size_t m_caret = 0;
    bool m_focused = false;
};

} // namespace platform::ui
