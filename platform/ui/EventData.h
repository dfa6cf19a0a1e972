#pragma once
// Events the event system delivers to UI objects, and the handler
// interfaces a component implements to receive them. A handler runs only
// while its component is active and enabled.

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Vec2.h"

#include <string>
#include <vector>

namespace platform::ui {

class EventSystem;
class Graphic;

// Pointer ids: the mouse is kMousePointerId, fingers use their finger id (>= 0).
inline constexpr int kMousePointerId = -1;

enum class UIEventType {
    PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick,
    InitializePotentialDrag, BeginDrag, Drag, EndDrag, Drop, Scroll,
    Select, Deselect, Submit, Cancel,
};

struct RaycastResult {
    Ref<Object> object;      // the element hit
    Graphic* graphic = nullptr; // valid during the frame of the raycast
    int sortingOrder = 0;    // of its canvas
    int depth = 0;           // draw index inside its canvas
    Vec2 screenPosition;     // pixels
    bool valid() const { return static_cast<bool>(object); }
};

struct BaseEventData {
    EventSystem* eventSystem = nullptr;
    bool used = false; // a handler may mark the event consumed
    virtual ~BaseEventData() = default;
};

struct PointerEventData : BaseEventData {
    int pointerId = kMousePointerId;
    Vec2 position;       // pixels
    Vec2 delta;          // pixels since the previous update of this pointer
    Vec2 pressPosition;  // pixels where it went down
    Vec2 scrollDelta;    // wheel steps
    bool pressed = false;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true; // a handler may clear it in InitializePotentialDrag
    int clickCount = 0;
    double clickTime = 0; // unscaled s of the last click

    Ref<Object> pointerEnter;    // object under the pointer that got the enter
    Ref<Object> pointerPress;    // object that took the press
    Ref<Object> rawPointerPress; // object hit at the press
    Ref<Object> pointerDrag;     // object that takes the drag
    Ref<Object> lastPress;
    std::vector<Ref<Object>> hovered; // objects currently entered, innermost first
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    uint64_t hitStamp = 0; // Canvas::hitStamp() when pointerCurrentRaycast was found
};

// Text typed while an object is selected (the window's text input).
struct TextInputEventData : BaseEventData {
    std::string text; // UTF-8
};

struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void onPointerEnter(PointerEventData&) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void onPointerExit(PointerEventData&) = 0; };
struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void onPointerDown(PointerEventData&) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void onPointerUp(PointerEventData&) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void onPointerClick(PointerEventData&) = 0; };
struct IInitializePotentialDragHandler { virtual ~IInitializePotentialDragHandler() = default; virtual void onInitializePotentialDrag(PointerEventData&) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void onBeginDrag(PointerEventData&) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void onDrag(PointerEventData&) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void onEndDrag(PointerEventData&) = 0; };
struct IDropHandler { virtual ~IDropHandler() = default; virtual void onDrop(PointerEventData&) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void onScroll(PointerEventData&) = 0; };
struct ISelectHandler { virtual ~ISelectHandler() = default; virtual void onSelect(BaseEventData&) = 0; };
struct IDeselectHandler { virtual ~IDeselectHandler() = default; virtual void onDeselect(BaseEventData&) = 0; };
struct ISubmitHandler { virtual ~ISubmitHandler() = default; virtual void onSubmit(BaseEventData&) = 0; };
struct ICancelHandler { virtual ~ICancelHandler() = default; virtual void onCancel(BaseEventData&) = 0; };

// Typing and editing keys, delivered to the selected object.
enum class EditKey { Backspace, Delete, Return, Escape, Left, Right, Home, End };
struct ITextInputHandler {
    virtual ~ITextInputHandler() = default;
    virtual void onTextInput(const std::string& utf8) = 0;
    virtual void onEditKey(EditKey key) = 0;
};

// Sends an event to every handler on the object. Pointer events need
// PointerEventData; others accept any BaseEventData. True when one ran.
bool execute(Object* target, UIEventType type, BaseEventData& data);
// Sends to the first object at or above target that has a handler; returns it.
Object* executeHierarchy(Object* target, UIEventType type, BaseEventData& data);
// First object at or above target with an active handler for the event.
Object* eventHandler(Object* target, UIEventType type);
bool canHandle(const Object& object, UIEventType type);

} // namespace platform::ui
