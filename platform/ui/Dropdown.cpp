/*
 * Keeps the chosen index within the options and shows it in the caption, and builds the open list
 * on demand as a separate tree of objects. show creates a canvas holding a full-screen blocker and
 * a panel with one button per option; their callbacks lead back into setValue and hide. m_list is
 * the open or closed state, so show does nothing while it is set and hide clears it.
 */
#include "platform/ui/Dropdown.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform::ui {

namespace {
constexpr int kListSortingOffset = 30000; // the open list draws over every ordinary canvas
constexpr float kItemTextInset = 10.0f;   // canvas units from the row's left edge

// Forwards clicks on the blocker or a row to a callback.
class DropdownClick : public Component, public IPointerClickHandler {
public:
    std::function<void()> action;
    void onPointerClick(PointerEventData&) override {
        if (action) action();
    }
};
} // namespace

void Dropdown::set(int v, bool notify) {
    // With no options last is -1 and the value becomes 0; with three options a request for 7
    // becomes 2.
    const int last = static_cast<int>(options.size()) - 1;
    const int next = last < 0 ? 0 : std::clamp(v, 0, last);
    if (next == m_value) {
        // The caption is refreshed even when the index stays the same, because the text or image
        // at that index may have been edited.
        refreshShownValue();
        return;
    }
    m_value = next;
    refreshShownValue();
    // Raised last, so listeners already see the new value and caption.
    if (notify) onValueChanged.raise(m_value);
}

void Dropdown::addOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) options.push_back({t, {}});
    refreshShownValue();
}

void Dropdown::clearOptions() {
    options.clear();
    // The value is reset directly, so listeners are not told.
    m_value = 0;
    refreshShownValue();
}

void Dropdown::refreshShownValue() {
    // Options is public and may have shrunk since the value was set, so the index is checked
    // again; out of range empties the caption.
    const bool has = m_value >= 0 && m_value < static_cast<int>(options.size());
    if (Text* t = captionText.get()) t->text = has ? options[static_cast<size_t>(m_value)].text : std::string();
    if (Image* img = captionImage.get()) {
        img->sprite = has ? options[static_cast<size_t>(m_value)].image : Sprite{};
        // An image without a texture is disabled rather than left to draw without one.
        img->setEnabled(has && img->sprite.texture.get() != nullptr);
    }
}

void Dropdown::onEnable() {
    Selectable::onEnable();
    refreshShownValue();
}

void Dropdown::onDisable() {
    // An open list lives outside this object's subtree, so disabling the dropdown would not hide
    // it by itself.
    hide();
    Selectable::onDisable();
}

void Dropdown::show() {
    if (isExpanded() || !isActiveAndEnabled() || !isInteractable() || options.empty()) return;
    RectTransform* own = rectOf(object());
    Runtime* runtime = Runtime::currentOrNull();
    if (!own || !runtime) return;
    const Canvas* parentCanvas = own->canvas();
    const Rect screen = own->worldRect();
    // worldRect is divided by this factor to get canvas units: a dropdown 60 pixels high at scale
    // 2 gives rows of 30.
    const float scale = parentCanvas ? parentCanvas->scaleFactor() : 1.0f;
    const float rowHeight = screen.height > 0 ? screen.height / scale : kItemHeight;

    // A canvas of its own, over everything, sharing the dropdown's scaling.
    Object* root = runtime->createObject(object().name() + " List");
    auto* canvas = root->addComponent<Canvas>();
    if (parentCanvas) {
        canvas->scaleMode = parentCanvas->scaleMode;
        canvas->referenceResolution = parentCanvas->referenceResolution;
        canvas->screenMatchMode = parentCanvas->screenMatchMode;
        canvas->matchWidthOrHeight = parentCanvas->matchWidthOrHeight;
        canvas->constantScaleFactor = parentCanvas->constantScaleFactor;
        canvas->sortingOrder = parentCanvas->sortingOrder + kListSortingOffset;
    }
    Scene& scene = runtime->activeScene();

    // Created before the panel, so it is the earlier sibling and lies beneath the rows.
    Object* blocker = scene.createObject("Blocker", root);
    blocker->addComponent<RectTransform>()->stretchToParent();
    // Invisible, but still needed: raycasts find graphics, so without an image the blocker would
    // catch no clicks.
    blocker->addComponent<Image>()->color = Color::clear();
    blocker->addComponent<DropdownClick>()->action = [this] { hide(); };

    // The list hangs below the dropdown, as wide as it, or sits above it when
    // there is no room below.
    Object* panel = scene.createObject("Items", root);
    auto* panelRect = panel->addComponent<RectTransform>();
    const float listHeight = rowHeight * static_cast<float>(options.size());
    // Flips up only if the list does not fit below and does fit above. With the dropdown's bottom
    // at 40, its top at 70 and three rows of 30, 40 < 90 and 70 + 90 = 160 fits a 600-unit canvas,
    // so it opens upwards. If neither side has room it stays below.
    const bool above = screen.y / scale < listHeight && screen.yMax() / scale + listHeight <= canvas->canvasSize().y;
    // Both anchors sit at the canvas's lower left corner, so anchoredPosition counts from there;
    // the pivot picks the panel's bottom or top edge to touch the dropdown.
    panelRect->anchorMin = panelRect->anchorMax = {0, 0};
    panelRect->pivot = {0, above ? 0.0f : 1.0f};
    panelRect->anchoredPosition = {screen.x / scale, (above ? screen.yMax() : screen.y) / scale};
    panelRect->sizeDelta = {screen.width / scale, listHeight};
    panel->addComponent<Image>()->color = kListColor;
    const float fontSize = captionText ? captionText->fontSize : Text::kDefaultFontSize;

    for (size_t i = 0; i < options.size(); ++i) {
        Object* item = scene.createObject("Item " + std::to_string(i) + ": " + options[i].text, panel);
        auto* itemRect = item->addComponent<RectTransform>();
        // Row 2 with a height of 30 starts 60 units below the panel's top. The lines after it
        // stretch the row across the panel's full width.
        itemRect->setInsetAndSizeFromParentEdge(RectTransform::Edge::Top, rowHeight * static_cast<float>(i), rowHeight);
        itemRect->anchorMin.x = 0;
        itemRect->anchorMax.x = 1;
        itemRect->sizeDelta.x = 0;
        itemRect->anchoredPosition.x = 0;
        item->addComponent<Image>()->color = Color::white();
        auto* button = item->addComponent<Button>();
        const int index = static_cast<int>(i);
        // The index is captured by value, since the loop variable is gone by the time of the
        // click. The button running this callback belongs to the list being closed, which is why
        // hide defers its destruction.
        button->onClick.subscribe([this, index] {
            setValue(index);
            hide();
        });
        Object* label = scene.createObject("Item Label", item);
        auto* labelRect = label->addComponent<RectTransform>();
        labelRect->stretchToParent();
        labelRect->setOffsetMin({kItemTextInset, 0});
        auto* text = label->addComponent<Text>();
        text->text = options[i].text;
        text->fontSize = fontSize;
        text->color = kItemTextColor;
        text->alignment = TextAnchor::MiddleLeft;
        // Keeps the label out of raycasts, so the pointer hits the row's image beneath it.
        text->raycastTarget = false;
    }
    m_list = root;
    m_blocker = blocker;
}

void Dropdown::hide() {
    Object* list = m_list.get();
    // Cleared before anything else, so isExpanded() is false at once and a repeated hide returns
    // early.
    m_list = nullptr;
    m_blocker = nullptr;
    if (!list) return;
    // Out of sight and out of the pointer's way now; gone at the end of the frame.
    list->setActive(false);
    if (Runtime* r = Runtime::currentOrNull()) r->destroy(list);
}

PLATFORM_REGISTER_STRUCT(Dropdown::OptionData) { t.field("text", &Dropdown::OptionData::text); }
PLATFORM_REGISTER_COMPONENT(Dropdown, Selectable) {
    t.field("options", &Dropdown::options);
    t.field("captionText", &Dropdown::captionText);
    t.field("captionImage", &Dropdown::captionImage);
    // Loading a value raises no event. It is clamped to the options present at that moment, so
    // with none filled in yet it would become 0.
    t.property("value", &Dropdown::value, &Dropdown::setValueWithoutNotify);
}

} // namespace platform::ui
