/*
 * Editable text: typed characters and edit keys change a UTF-8 string and a caret counted in code
 * points, which are then shown through a Text, a placeholder and a blinking caret object. Input
 * has effect only while the field is focused; focus comes from activation or selection and
 * captures the keyboard until deactivation releases it. Typed edits pass through applyEdit, text
 * set from code through set, and both refresh the display before raising onValueChanged. The caret
 * object is positioned once per late frame, so key moves only change the index.
 */
#include "platform/ui/InputField.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
// Editing works on code points, so one index step or one erase is a whole code point and never
// part of a UTF-8 sequence.
std::u32string toU32(const std::string& s) {
    const std::vector<uint32_t> cps = utf8::decode(s);
    return {cps.begin(), cps.end()};
}
std::string toUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) utf8::append(out, c);
    return out;
}
bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
} // namespace

void InputField::onEnable() {
    Selectable::onEnable();
    refreshDisplay();
}

// Ending the edit here releases the keyboard, which a disabled field would otherwise keep
// captured.
void InputField::onDisable() {
    if (m_focused) deactivateInputField();
    Selectable::onDisable();
}

// Decides whether c may be inserted at index at of current. Only typed text is filtered this way;
// set applies just the line break and length rules.
bool InputField::accepts(uint32_t c, const std::u32string& current, size_t at) const {
    // Tested before the control characters, since a line break is itself below 0x20.
    if (c == '\n') return lineType == LineType::MultiLineNewline;
    if (c < 0x20 || c == 0x7F) return false;
    switch (contentType) {
    case ContentType::Standard: return true;
    case ContentType::Alphanumeric: return isDigit(c) || isAsciiLetter(c);
    // A minus is accepted only at the front and only once: with "12" and the caret at 0 it gives
    // "-12", at 1 it is refused.
    case ContentType::IntegerNumber:
        return isDigit(c) || (c == '-' && at == 0 && current.find(U'-') == std::u32string::npos);
    case ContentType::DecimalNumber:
        if (isDigit(c)) return true;
        if (c == '-') return at == 0 && current.find(U'-') == std::u32string::npos;
        if (c == '.') return current.find(U'.') == std::u32string::npos;
        return false;
    }
    return false;
}

void InputField::set(const std::string& text, bool notify) {
    std::string next = text;
    if (lineType == LineType::SingleLine) std::erase(next, '\n');
    if (characterLimit > 0) next = std::string(utf8::prefix(next, static_cast<size_t>(characterLimit)));
    const bool changed = next != m_text;
    m_text = std::move(next);
    // A focused caret keeps its index unless the text became shorter: caret 5 with a new text of 3
    // code points moves to 3. Without focus it goes to the end.
    m_caret = std::min(m_caret, utf8::length(m_text));
    if (!m_focused) m_caret = utf8::length(m_text);
    refreshDisplay();
    if (changed && notify) onValueChanged.raise(m_text);
}

// The caret is stored even when the text turns out equal, but then no event is raised. Text and
// display are updated before onValueChanged, so listeners see the new state.
void InputField::applyEdit(std::u32string next, size_t caret) {
    m_caret = caret;
    if (Runtime* r = Runtime::currentOrNull()) m_caretShownAt = r->time().unscaledTime; // typing keeps it lit
    const std::string text = toUtf8(next);
    if (text == m_text) return;
    m_text = text;
    refreshDisplay();
    onValueChanged.raise(m_text);
}

void InputField::onTextInput(const std::string& utf8Text) {
    if (!m_focused || readOnly || !isInteractable()) return;
    std::u32string current = toU32(m_text);
    size_t caret = std::min(m_caret, current.size());
    bool submit = false;
    for (uint32_t c : utf8::decode(utf8Text)) {
        if (c == '\r') c = '\n';
        // Checked before the length limit, so a line break still submits when the field is already
        // full.
        if (c == '\n' && lineType != LineType::MultiLineNewline) {
            submit = true; // what follows the line break is dropped
            break;
        }
        // With a limit of 5, "abcd" and the typed text "xyz", x is inserted and the loop stops at
        // y.
        if (characterLimit > 0 && current.size() >= static_cast<size_t>(characterLimit)) break;
        if (!accepts(c, current, caret)) continue;
        current.insert(current.begin() + static_cast<std::ptrdiff_t>(caret), static_cast<char32_t>(c));
        ++caret;
    }
    applyEdit(std::move(current), caret);
    // The edit has been applied by now, so onSubmit carries the characters typed before the line
    // break.
    if (submit) onEditKey(EditKey::Return);
}

void InputField::onEditKey(EditKey key) {
    if (!m_focused) return;
    std::u32string current = toU32(m_text);
    size_t caret = std::min(m_caret, current.size());
    switch (key) {
    case EditKey::Backspace:
        if (readOnly || caret == 0) return;
        current.erase(caret - 1, 1);
        applyEdit(std::move(current), caret - 1);
        return;
    case EditKey::Delete:
        if (readOnly || caret >= current.size()) return;
        current.erase(caret, 1);
        applyEdit(std::move(current), caret);
        return;
    case EditKey::Left: m_caret = caret > 0 ? caret - 1 : 0; return;
    case EditKey::Right: m_caret = std::min(caret + 1, current.size()); return;
    case EditKey::Home: m_caret = 0; return;
    case EditKey::End: m_caret = current.size(); return;
    case EditKey::Return:
        if (lineType == LineType::MultiLineNewline) {
            // Goes through onTextInput so that the read-only, interactable and limit checks apply.
            // It cannot come back here, because this line type inserts the break instead of
            // submitting.
            onTextInput("\n");
            return;
        }
        // Listeners get onSubmit first, then onEndEdit from the deactivation.
        onSubmit.raise(m_text);
        deactivateInputField();
        return;
    case EditKey::Escape:
        set(m_originalText, true);
        deactivateInputField();
        return;
    }
}

void InputField::activateInputField() {
    if (m_focused || !isActiveAndEnabled() || !isInteractable()) return;
    // Set before the selection below, so that an onSelect triggered by it finds the field focused
    // and returns at once.
    m_focused = true;
    // Kept for Escape, which puts this text back before ending the edit.
    m_originalText = m_text;
    m_caret = utf8::length(m_text);
    if (Runtime* r = Runtime::currentOrNull()) m_caretShownAt = r->time().unscaledTime;
    InputSystem::instance().captureKeyboard();
    onTextInputWanted.raise(true);
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() != &object())
        es->setSelectedGameObject(&object());
}

void InputField::deactivateInputField() {
    if (!m_focused) return;
    // Cleared first: placeCaret needs it to hide the caret, and a nested call through onDeselect
    // or an onEndEdit listener stops at the check above, so onEndEdit is raised once per focus.
    m_focused = false;
    placeCaret(); // hides it
    InputSystem::instance().releaseKeyboard();
    onTextInputWanted.raise(false);
    endEdit();
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == &object())
        es->setSelectedGameObject(nullptr);
}

void InputField::endEdit() { onEndEdit.raise(m_text); }

void InputField::onSelect(BaseEventData& data) {
    Selectable::onSelect(data);
    activateInputField();
}

void InputField::onDeselect(BaseEventData& data) {
    Selectable::onDeselect(data);
    deactivateInputField();
}

void InputField::onLateFrame() { placeCaret(); }

void InputField::placeCaret() {
    Text* text = textComponent.get();
    Object* caretObject = m_caretObject.get();
    if (!m_focused || !text) {
        if (caretObject && caretObject->activeSelf()) caretObject->setActive(false);
        return;
    }
    Runtime* runtime = Runtime::currentOrNull();
    const double now = runtime ? runtime->time().unscaledTime : 0.0;
    // Created on the first focused frame, as a child of the text so that it shares its
    // coordinates, and reused afterwards.
    if (!caretObject) {
        caretObject = runtime ? runtime->activeScene().createObject("Caret", &text->object()) : nullptr;
        if (!caretObject) return;
        auto* rt = caretObject->addComponent<RectTransform>();
        // Anchored to the top-left corner of the text with the pivot at its own bottom-left, so
        // anchoredPosition can be given directly in layout space, where y is negative downwards.
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 0};
        // Keeps the caret from taking pointer hits meant for the field.
        caretObject->addComponent<Image>()->raycastTarget = false;
        m_caretObject = caretObject;
        m_caretShownAt = now;
    }
    Font* font = text->resolvedFont();
    RectTransform* rt = rectOf(*caretObject);
    const RectTransform* textRect = text->rectTransform();
    if (!font || !rt || !textRect) return;
    // The caret sits on the line of its explicit line break, after the text before it there.
    const std::string before(utf8::prefix(m_text, m_caret));
    // For "ab\ncd" with the caret at the end, lineStart is 3 and lineIndex 1, so the width of "cd"
    // is added to the left edge of the second line.
    const size_t lineStart = before.rfind('\n') == std::string::npos ? 0 : before.rfind('\n') + 1;
    const TextLayout layout = text->currentLayout(false);
    const size_t lineIndex = static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const float lineX = lineIndex < layout.lines.size() ? layout.lines[lineIndex].x : 0.0f;
    // When the layout has no such line, the first baseline is used.
    const float baseline = lineIndex < layout.lines.size() ? layout.lines[lineIndex].baseline
                                                           : -font->ascent(text->fontSize);
    // The bottom edge lies one descent below the baseline. With ascent 13 and descent 3 on the
    // first line, that is -13 - 3 = -16, and the height of 16 brings the top to 0.
    rt->anchoredPosition = {lineX + font->measure(std::string_view(before).substr(lineStart), text->fontSize),
                            baseline - font->descent(text->fontSize)};
    rt->sizeDelta = {kCaretWidth, font->ascent(text->fontSize) + font->descent(text->fontSize)};
    if (Image* img = caretObject->getComponent<Image>()) img->color = caretColor;
    // Lit for the first half of each period of two blink lengths. Typing resets m_caretShownAt,
    // which restarts the lit half.
    const bool shown = std::fmod(now - m_caretShownAt, 2.0 * kCaretBlinkSeconds) < kCaretBlinkSeconds;
    if (caretObject->activeSelf() != shown) caretObject->setActive(shown);
}

// The placeholder is enabled only while the text is empty, whether or not the field has focus.
void InputField::refreshDisplay() {
    if (Text* t = textComponent.get()) t->text = m_text;
    if (Graphic* p = placeholder.get()) p->setEnabled(m_text.empty());
}

PLATFORM_REGISTER_ENUM(InputField::LineType, "SingleLine", "MultiLineSubmit", "MultiLineNewline");
PLATFORM_REGISTER_ENUM(InputField::ContentType, "Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric");
PLATFORM_REGISTER_COMPONENT(InputField, Selectable) {
    t.field("textComponent", &InputField::textComponent);
    t.field("placeholder", &InputField::placeholder);
    t.field("characterLimit", &InputField::characterLimit);
    t.field("lineType", &InputField::lineType);
    t.field("contentType", &InputField::contentType);
    t.field("readOnly", &InputField::readOnly);
    // A property rather than a field, so that writing it runs the setter instead of storing into
    // m_text directly.
    t.property("text", &InputField::text, &InputField::setTextWithoutNotify);
}

} // namespace platform::ui
