/*
 * Forwards UI events to callbacks, so code can react to them without its own handler component.
 * Every handler method passes its event type to fire, which raises the matching entry of one map;
 * addListener fills that map.
 */
#pragma once
// Receives every pointer and selection event of its object and calls the
// listeners registered for that event type.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/EventData.h"

#include <map>

namespace platform::ui {

// Implements the handler interface of every UIEventType, so its object counts as a handler even
// for types without listeners. Lookups that climb the hierarchy, as for scroll or drag, stop here
// and do not reach a parent.
class EventTrigger : public Component,
                     public IPointerEnterHandler, public IPointerExitHandler, public IPointerDownHandler,
                     public IPointerUpHandler, public IPointerClickHandler, public IInitializePotentialDragHandler,
                     public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IDropHandler,
                     public IScrollHandler, public ISelectHandler, public IDeselectHandler, public ISubmitHandler,
                     public ICancelHandler {
    PLATFORM_COMPONENT(EventTrigger)
public:
    // Listeners of one event type (created on first use).
    Event<BaseEventData&>& entry(UIEventType type) { return m_entries[type]; }
    // Listeners receive the base type; those of pointer events must cast to PointerEventData to
    // read the position.
    void addListener(UIEventType type, std::function<void(BaseEventData&)> fn) { entry(type).subscribe(std::move(fn)); }

    void onPointerEnter(PointerEventData& d) override { fire(UIEventType::PointerEnter, d); }
    void onPointerExit(PointerEventData& d) override { fire(UIEventType::PointerExit, d); }
    void onPointerDown(PointerEventData& d) override { fire(UIEventType::PointerDown, d); }
    void onPointerUp(PointerEventData& d) override { fire(UIEventType::PointerUp, d); }
    void onPointerClick(PointerEventData& d) override { fire(UIEventType::PointerClick, d); }
    void onInitializePotentialDrag(PointerEventData& d) override { fire(UIEventType::InitializePotentialDrag, d); }
    void onBeginDrag(PointerEventData& d) override { fire(UIEventType::BeginDrag, d); }
    void onDrag(PointerEventData& d) override { fire(UIEventType::Drag, d); }
    void onEndDrag(PointerEventData& d) override { fire(UIEventType::EndDrag, d); }
    void onDrop(PointerEventData& d) override { fire(UIEventType::Drop, d); }
    void onScroll(PointerEventData& d) override { fire(UIEventType::Scroll, d); }
    // EventSystem sends selection changes with a plain BaseEventData, so this cast does not apply
    // to them.
    void onSelect(BaseEventData& d) override { fire(UIEventType::Select, d); }
    void onDeselect(BaseEventData& d) override { fire(UIEventType::Deselect, d); }
    void onSubmit(BaseEventData& d) override { fire(UIEventType::Submit, d); }
    void onCancel(BaseEventData& d) override { fire(UIEventType::Cancel, d); }

private:
    void fire(UIEventType type, BaseEventData& d) {
        // Uses find, not entry, so events nobody listens to add nothing to the map.
        auto it = m_entries.find(type);
        if (it != m_entries.end()) it->second.raise(d);
    }
    // Nothing erases entries, so references from entry() stay valid as long as the component.
    std::map<UIEventType, Event<BaseEventData&>> m_entries;
};

} // namespace platform::ui
