/*
 * Turns mouse, touch and keyboard state into UI events and sends them to the objects under each
 * pointer or to the selected one. Once a frame onFrame feeds the devices to processPointer, which
 * raycasts the canvases when something changed, refreshes the hover chain and then presses, drags
 * or releases. Those steps share one PointerEventData per pointer, kept between frames, because a
 * press or release is found by comparing the new button state with the stored one. The selection
 * is shared by all pointers: a press moves it, and typed text and edit keys follow it.
 */
#include "platform/ui/EventSystem.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

#include <algorithm>

namespace platform::ui {

namespace {
constexpr double kDoubleClickSeconds = 0.3; // unscaled s between presses that count as one multi-click
Ref<EventSystem> g_current;

// Yields 0 when there is no runtime, so repeated presses on one object then all fall inside the
// multi-click window.
double unscaledNow() {
    Runtime* r = Runtime::currentOrNull();
    return r ? r->time().unscaledTime : 0.0;
}
} // namespace

// Keeps the last answer in g_current and searches again only when that system is gone, inactive or
// disabled; null when none is running.
EventSystem* EventSystem::current() {
    if (EventSystem* es = g_current.get(); es && es->isActiveAndEnabled()) return es;
    g_current = nullptr;
    if (Runtime* r = Runtime::currentOrNull())
        for (EventSystem* es : r->findAllOfType<EventSystem>(false))
            if (es->isActiveAndEnabled()) {
                g_current = es;
                break;
            }
    return g_current.get();
}

void EventSystem::onEnable() {
    // Two systems reading one mouse would each take every press and click
    // (a toggle would flip twice): while another one runs, this one stands by.
    if (Runtime* r = Runtime::currentOrNull())
        for (EventSystem* other : r->findAllOfType<EventSystem>(false))
            if (other != this && other->isActiveAndEnabled() && !other->m_standingBy) {
                Log::info("EventSystem under '" + object().root()->name() + "' stands by: the one under '" +
                          other->object().root()->name() + "' handles the pointers");
                // Set before disabling, because onDisable reads it to tell a system that merely
                // stands by from one that was running and must hand over.
                m_standingBy = true;
                setEnabled(false);
                return;
            }
    m_standingBy = false;
    g_current = this;
    if (readInputDevices) InputSystem::instance().ensureFrameDriver();
}

void EventSystem::onDisable() {
    // A null target shares no ancestor with the hovered objects, so all that still exist get their
    // exit. This has to come before the map is cleared.
    for (auto& [id, data] : m_pointers) updateHover(data, nullptr);
    m_pointers.clear();
    m_touchIds.clear();
    if (g_current.get() == this) g_current = nullptr;
    // A system standing by handled no pointers, so it has nothing to pass on.
    if (m_standingBy) return;
    // The one standing by takes over, so the pointers are never left unread.
    if (Runtime* r = Runtime::currentOrNull())
        for (EventSystem* other : r->findAllOfType<EventSystem>(false))
            if (other != this && other->m_standingBy && other->object().activeInHierarchy()) {
                other->m_standingBy = false;
                other->setEnabled(true);
                // Only the first one found is woken; others keep their flag and wait for the next
                // handover.
                return;
            }
}

void EventSystem::onFrame() {
    if (readInputDevices) readDevices();
}

// The order matters: pointers come before keys, so a press that moves the selection decides who
// receives the text typed in the same frame.
void EventSystem::readDevices() {
    InputSystem& input = InputSystem::instance();
    Mouse& mouse = input.mouse();
    if (mouse.connected()) {
        const bool pressed = mouse.isPressed("leftButton");
        // A quick click can go down and up between two frames: press first, so it still clicks.
        if (!pressed && mouse.wasPressedThisFrame("leftButton")) processPointer(kMousePointerId, mouse.position(), true);
        // After a quick click the stored state is already pressed, so this call with false takes
        // the release path and sends the up and the click in the same frame.
        processPointer(kMousePointerId, mouse.position(), pressed);
        const Vec2 scroll = mouse.scroll();
        // Sent after the pointer update because processScroll targets the stored hit and does no
        // raycast of its own.
        if (scroll.sqrMagnitude() > 0) processScroll(kMousePointerId, scroll);
    }
    Touchscreen& touches = input.touches();
    std::vector<int> live;
    for (size_t i = 0; i < touches.touchCount(); ++i) {
        const Touch& t = touches.touch(i);
        // An ended finger is processed once more as up, so its release reaches the object under
        // its last position before its state is dropped.
        const bool down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
        processPointer(t.fingerId, t.position, down);
        if (down)
            live.push_back(t.fingerId);
        else
            removePointer(t.fingerId);
    }
    // Catches fingers that vanished without an ended phase. For those already removed above,
    // removePointer finds no entry and returns.
    for (int id : m_touchIds)
        if (std::find(live.begin(), live.end(), id) == live.end()) removePointer(id);
    m_touchIds = live;

    Keyboard& keys = input.keyboard();
    static constexpr std::pair<const char*, EditKey> kEditKeys[] = {
        {"backspace", EditKey::Backspace}, {"delete", EditKey::Delete},   {"enter", EditKey::Return},
        {"numpadEnter", EditKey::Return},  {"escape", EditKey::Escape},   {"leftArrow", EditKey::Left},
        {"rightArrow", EditKey::Right},    {"home", EditKey::Home},       {"end", EditKey::End},
    };
    // Each send reads the selection again, so when a handler changes it, the remaining keys of
    // this frame go to the new object.
    if (m_selected) {
        if (!keys.typedText().empty()) sendTextInput(keys.typedText());
        for (const std::string& pressed : keys.keyPresses())
            for (const auto& [name, key] : kEditKeys)
                if (pressed == name) sendEditKey(key);
    }
}

// Creates the state on first use. The map keeps its nodes in place, so the reference survives
// other pointers coming and going, until this one is erased.
PointerEventData& EventSystem::pointerData(int pointerId) {
    auto [it, inserted] = m_pointers.try_emplace(pointerId);
    it->second.pointerId = pointerId;
    it->second.eventSystem = this;
    return it->second;
}

const PointerEventData* EventSystem::pointer(int pointerId) const {
    auto it = m_pointers.find(pointerId);
    return it == m_pointers.end() ? nullptr : &it->second;
}

// Walks canvases and elements backwards, last drawn first, so the front of the result is the
// topmost hit that processPointer uses.
std::vector<RaycastResult> EventSystem::raycastAll(const Vec2& screen) const {
    std::vector<RaycastResult> hits;
    std::vector<Canvas*> canvases = Canvas::activeCanvases();
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        const std::vector<CanvasElement> elements = (*c)->elements(true);
        for (size_t i = elements.size(); i-- > 0;) {
            const CanvasElement& e = elements[i];
            if (!e.graphic->raycastTarget || !e.blocksRaycasts) continue;
            if (e.clipped && !e.clip.contains(screen)) continue;
            Affine2 inv;
            // The screen point is tested in the element's own space. A transform without an
            // inverse, such as one scaled to zero, cannot be hit.
            if (!e.toScreen.inverse(inv)) continue;
            if (!e.graphic->hitTest(inv.apply(screen), e.rect)) continue;
            RaycastResult hit;
            hit.object = &e.graphic->object();
            hit.graphic = e.graphic;
            hit.sortingOrder = (*c)->sortingOrder;
            hit.depth = static_cast<int>(i);
            hit.screenPosition = screen;
            hits.push_back(hit);
        }
    }
    return hits;
}

bool EventSystem::isPointerOverGameObject(int pointerId) const {
    const PointerEventData* d = pointer(pointerId);
    return d && d->pointerCurrentRaycast.valid();
}

// The old object is still the current selection while its deselect handlers run; the select
// handlers already see the new one. Selecting the same object again sends nothing.
void EventSystem::setSelectedGameObject(Object* object) {
    if (m_selected.get() == object) return;
    BaseEventData data;
    data.eventSystem = this;
    if (Object* old = m_selected.get()) execute(old, UIEventType::Deselect, data);
    m_selected = object;
    if (object) execute(object, UIEventType::Select, data);
}

void EventSystem::sendTextInput(const std::string& utf8) {
    Object* target = m_selected.get();
    if (!target || utf8.empty()) return;
    // Looks at the object itself, not its parents. The interface knows nothing of components,
    // hence the cast to check that the handler is active.
    for (ITextInputHandler* h : target->getComponents<ITextInputHandler>())
        if (auto* c = dynamic_cast<Component*>(h); c && c->isActiveAndEnabled()) h->onTextInput(utf8);
}

void EventSystem::sendEditKey(EditKey key) {
    Object* target = m_selected.get();
    if (!target) return;
    for (ITextInputHandler* h : target->getComponents<ITextInputHandler>())
        if (auto* c = dynamic_cast<Component*>(h); c && c->isActiveAndEnabled()) h->onEditKey(key);
}

// ---- pointers -----------------------------------------------------------------

void EventSystem::processPointer(int pointerId, const Vec2& position, bool pressed) {
    // Must be read before pointerData, which creates the missing entry.
    const bool known = m_pointers.count(pointerId) != 0;
    PointerEventData& d = pointerData(pointerId);
    // A pointer that stays where it was, over canvases that did not change,
    // hits what it hit last time.
    const uint64_t stamp = Canvas::hitStamp();
    // The last condition separates two empty results: a reference that reads null but still holds
    // a raw pointer means the object was destroyed, which needs a new raycast, while a true miss
    // can be reused.
    const bool still = known && position == d.position && pressed == d.pressed && stamp == d.hitStamp &&
                       (d.pointerCurrentRaycast.object || !d.pointerCurrentRaycast.object.rawUnchecked());
    // Computed before the position is overwritten. A new pointer gets zero, not a jump from the
    // origin.
    d.delta = known ? position - d.position : Vec2::zero();
    d.position = position;
    d.used = false;
    if (!still) {
        const std::vector<RaycastResult> hits = raycastAll(position);
        d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
        d.hitStamp = stamp;
        ++m_raycasts;
    }
    Object* hit = d.pointerCurrentRaycast.object.get();

    if (pressed && !d.pressed) {
        updateHover(d, hit);
        press(d, hit);
    } else if (pressed) {
        updateHover(d, hit);
        drag(d);
    } else if (d.pressed) {
        // The last movement is delivered before the up, so a drag can even begin on the releasing
        // update. Hover changes after the release, so up, click and drop precede the exits.
        drag(d);
        release(d, hit);
        updateHover(d, hit);
    } else {
        updateHover(d, hit);
    }
}

void EventSystem::processScroll(int pointerId, const Vec2& steps) {
    PointerEventData& d = pointerData(pointerId);
    d.scrollDelta = steps;
    executeHierarchy(d.pointerCurrentRaycast.object.get(), UIEventType::Scroll, d);
    // Cleared so that later events of this pointer do not carry old wheel steps.
    d.scrollDelta = Vec2::zero();
}

void EventSystem::removePointer(int pointerId) {
    auto it = m_pointers.find(pointerId);
    if (it == m_pointers.end()) return;
    PointerEventData& d = it->second;
    // With no object hit, the up and the end of a drag are still sent, but no drop.
    if (d.pressed) release(d, nullptr);
    d.pointerCurrentRaycast = {};
    updateHover(d, nullptr);
    m_pointers.erase(it);
}

void EventSystem::updateHover(PointerEventData& d, Object* target) {
    // A null target does not return early: when the entered object was destroyed its ancestors may
    // still be listed and need their exits.
    if (d.pointerEnter.get() == target && target) return;
    // The nearest object that stays entered: an ancestor of target already hovered.
    Object* common = nullptr;
    // For example, with a label in a button in a panel hovered and the pointer moving to an icon
    // in the same panel, the panel is common: label and button exit, the icon enters, and the list
    // becomes icon, panel.
    for (Object* o = target; o && !common; o = o->parent())
        for (const Ref<Object>& h : d.hovered)
            if (h.get() == o) common = o;
    // Exit from the innermost outwards, up to the common ancestor.
    std::vector<Ref<Object>> keep;
    bool reachedCommon = false;
    // A copy, because handlers get the event data by reference and could change the list during
    // the loop.
    const std::vector<Ref<Object>> old = d.hovered;
    for (const Ref<Object>& h : old) {
        Object* o = h.get();
        if (!o) continue;
        if (o == common) reachedCommon = true;
        if (reachedCommon) {
            keep.push_back(h);
            continue;
        }
        execute(o, UIEventType::PointerExit, d);
    }
    std::vector<Ref<Object>> entered;
    for (Object* o = target; o && o != common; o = o->parent()) entered.emplace_back(o);
    // Stored before the enter events, so their handlers see the new chain; the exit handlers above
    // still saw the old one.
    d.pointerEnter = target;
    d.hovered = entered;
    d.hovered.insert(d.hovered.end(), keep.begin(), keep.end());
    // Enter from the outermost new object inwards.
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        if (Object* o = it->get()) execute(o, UIEventType::PointerEnter, d);
}

void EventSystem::press(PointerEventData& d, Object* hit) {
    d.pressed = true;
    d.eligibleForClick = true;
    d.delta = Vec2::zero();
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;

    // Pressing where neither the object nor an ancestor handles selection gives null here, which
    // clears the current selection.
    Object* selectable = eventHandler(hit, UIEventType::Select);
    if (selectable != m_selected.get()) setSelectedGameObject(selectable);

    Object* pressObject = executeHierarchy(hit, UIEventType::PointerDown, d);
    // An object that only handles clicks still becomes the press object; otherwise release could
    // not match it and would send no click.
    if (!pressObject) pressObject = eventHandler(hit, UIEventType::PointerClick);
    const double now = unscaledNow();
    // The time runs from the previous press, not the first: presses on one object at 1.0, 1.2 and
    // 1.6 s count 1, 2, 1. lastPress is used because release clears pointerPress.
    if (pressObject && pressObject == d.lastPress.get() && now - d.clickTime < kDoubleClickSeconds)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    d.pointerPress = pressObject;
    d.rawPointerPress = hit;
    d.lastPress = pressObject;
    d.pointerDrag = eventHandler(hit, UIEventType::Drag);
    // Sent before any movement, so a handler can turn off the threshold that was switched on again
    // above.
    if (Object* target = d.pointerDrag.get()) execute(target, UIEventType::InitializePotentialDrag, d);
}

void EventSystem::drag(PointerEventData& d) {
    Object* target = d.pointerDrag.get();
    if (!target) return;
    bool moved = d.delta.sqrMagnitude() > 0;
    if (!d.dragging) {
        // Clamped because the comparison squares it: -10 would otherwise act like 10.
        const float threshold = std::max(0.0f, pixelDragThreshold);
        // With a threshold of 10, an offset of (6, 7) gives 85, below 100, and waits; (6, 8) gives
        // 100 and starts the drag.
        if (d.useDragThreshold && (d.position - d.pressPosition).sqrMagnitude() < threshold * threshold) return;
        execute(target, UIEventType::BeginDrag, d);
        d.dragging = true;
        moved = true;
    }
    // A drag taken by another object than the press is not a click.
    if (Object* pressObject = d.pointerPress.get(); pressObject && pressObject != target) {
        execute(pressObject, UIEventType::PointerUp, d);
        d.eligibleForClick = false;
        // Makes this block run once per press and keeps release from sending a second pointer-up.
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    if (moved && d.pointerDrag) execute(d.pointerDrag.get(), UIEventType::Drag, d);
}

void EventSystem::release(PointerEventData& d, Object* hit) {
    Object* pressObject = d.pointerPress.get();
    if (pressObject) execute(pressObject, UIEventType::PointerUp, d);
    Object* clickHandler = eventHandler(hit, UIEventType::PointerClick);
    // The click handler is looked up from the object under the release, so pressing a button's
    // label and releasing on its background still clicks. pointerPress is tested again because the
    // pointer-up handlers may have cleared it or destroyed the object.
    if (pressObject && pressObject == clickHandler && d.eligibleForClick && d.pointerPress)
        execute(pressObject, UIEventType::PointerClick, d);
    if (d.dragging && hit) executeHierarchy(hit, UIEventType::Drop, d);
    if (d.dragging && d.pointerDrag) execute(d.pointerDrag.get(), UIEventType::EndDrag, d);
    // Reset only after all events, so drop and end-drag handlers still see the drag. lastPress and
    // clickTime stay for the next click count.
    d.pressed = false;
    d.eligibleForClick = false;
    d.dragging = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.pointerDrag = nullptr;
}

PLATFORM_REGISTER_COMPONENT(EventSystem, Component) {
    t.field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
    t.field("readInputDevices", &EventSystem::readInputDevices);
}

} // namespace platform::ui
