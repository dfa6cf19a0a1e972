/*
 * Delivers UI events to components by the handler interfaces they implement. execute and canHandle
 * share one path, visit and then dispatch, differing only in the run flag: one calls the handlers,
 * the other just looks for them. eventHandler climbs the parents to the nearest object that can
 * respond, and executeHierarchy sends the event to that object alone.
 */
#include "platform/ui/EventData.h"

#include "platform/core/Component.h"

namespace platform::ui {

namespace {
// Calls the handler of the event type on a component; false when it has none.
bool dispatch(Component& c, UIEventType type, BaseEventData& data, bool run) {
    // Null for plain event data, which makes every pointer event type below report no handler; the
    // last four types accept any data.
    auto* pointer = dynamic_cast<PointerEventData*>(&data);
    // Reports whether the interface is present, and calls it only when run is set, so a probe has
    // no side effects.
    auto call = [&](auto* handler, auto&& fn) {
        if (!handler) return false;
        if (run) fn(handler);
        return true;
    };
    switch (type) {
    case UIEventType::PointerEnter:
        return pointer && call(dynamic_cast<IPointerEnterHandler*>(&c), [&](auto* h) { h->onPointerEnter(*pointer); });
    case UIEventType::PointerExit:
        return pointer && call(dynamic_cast<IPointerExitHandler*>(&c), [&](auto* h) { h->onPointerExit(*pointer); });
    case UIEventType::PointerDown:
        return pointer && call(dynamic_cast<IPointerDownHandler*>(&c), [&](auto* h) { h->onPointerDown(*pointer); });
    case UIEventType::PointerUp:
        return pointer && call(dynamic_cast<IPointerUpHandler*>(&c), [&](auto* h) { h->onPointerUp(*pointer); });
    case UIEventType::PointerClick:
        return pointer && call(dynamic_cast<IPointerClickHandler*>(&c), [&](auto* h) { h->onPointerClick(*pointer); });
    case UIEventType::InitializePotentialDrag:
        return pointer && call(dynamic_cast<IInitializePotentialDragHandler*>(&c),
                               [&](auto* h) { h->onInitializePotentialDrag(*pointer); });
    case UIEventType::BeginDrag:
        return pointer && call(dynamic_cast<IBeginDragHandler*>(&c), [&](auto* h) { h->onBeginDrag(*pointer); });
    case UIEventType::Drag:
        return pointer && call(dynamic_cast<IDragHandler*>(&c), [&](auto* h) { h->onDrag(*pointer); });
    case UIEventType::EndDrag:
        return pointer && call(dynamic_cast<IEndDragHandler*>(&c), [&](auto* h) { h->onEndDrag(*pointer); });
    case UIEventType::Drop:
        return pointer && call(dynamic_cast<IDropHandler*>(&c), [&](auto* h) { h->onDrop(*pointer); });
    case UIEventType::Scroll:
        return pointer && call(dynamic_cast<IScrollHandler*>(&c), [&](auto* h) { h->onScroll(*pointer); });
    case UIEventType::Select:
        return call(dynamic_cast<ISelectHandler*>(&c), [&](auto* h) { h->onSelect(data); });
    case UIEventType::Deselect:
        return call(dynamic_cast<IDeselectHandler*>(&c), [&](auto* h) { h->onDeselect(data); });
    case UIEventType::Submit:
        return call(dynamic_cast<ISubmitHandler*>(&c), [&](auto* h) { h->onSubmit(data); });
    case UIEventType::Cancel:
        return call(dynamic_cast<ICancelHandler*>(&c), [&](auto* h) { h->onCancel(data); });
    }
    return false;
}

bool visit(Object* target, UIEventType type, BaseEventData& data, bool run) {
    if (!target || !target->isAlive()) return false;
    // Handlers may add or remove components: walk a snapshot of live refs.
    std::vector<Ref<Component>> components;
    for (size_t i = 0; i < target->componentCount(); ++i) components.emplace_back(target->componentAt(i));
    bool any = false;
    for (const Ref<Component>& ref : components) {
        Component* c = ref.get();
        // A handler that ran earlier in this loop may have destroyed or disabled this component,
        // so it is checked again just before its turn.
        if (!c || !c->isActiveAndEnabled()) continue;
        if (dispatch(*c, type, data, run)) {
            any = true;
            // A probe can stop at the first match; a real run goes on, so several handlers on one
            // object all receive the event.
            if (!run) return true;
        }
    }
    return any;
}
} // namespace

bool canHandle(const Object& object, UIEventType type) {
    // A pointer event serves as the probe because it passes for both kinds of type. The const_cast
    // below changes nothing, as no handler is called.
    PointerEventData probe;
    return visit(const_cast<Object*>(&object), type, probe, false);
}

bool execute(Object* target, UIEventType type, BaseEventData& data) { return visit(target, type, data, true); }

Object* eventHandler(Object* target, UIEventType type) {
    // The target itself comes first: a click on a label without a click handler inside a button
    // resolves to the button.
    for (Object* o = target; o; o = o->parent())
        if (canHandle(*o, type)) return o;
    return nullptr;
}

Object* executeHierarchy(Object* target, UIEventType type, BaseEventData& data) {
    Object* handler = eventHandler(target, type);
    if (handler) execute(handler, type, data);
    // Returns the object that took the event, or null when nothing up to the root handles it;
    // ancestors above the handler are not told.
    return handler;
}

} // namespace platform::ui
