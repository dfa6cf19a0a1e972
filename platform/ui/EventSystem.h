#pragma once
// The event system: tracks every pointer (the mouse and each finger),
// raycasts the canvases under it and sends enter, exit, down, up, click,
// begin-drag, drag, end-drag, drop and scroll events; keeps the selected
// object and hands it typed text and editing keys.
//
// Each frame (priority -100, before game components) it reads the input
// system's mouse and touchscreen unless readInputDevices is off; tests and
// other feeders call processPointer directly. A press that moves at least
// pixelDragThreshold pixels starts a drag; a drag taken by another object
// than the press cancels the click (the press object gets its pointer-up).
// One event system handles the pointers at a time: one enabled while another
// runs stands by (disables itself) and takes over when that one goes.

#include "platform/core/Component.h"
#include "platform/ui/EventData.h"

#include <map>
#include <string>
#include <vector>

namespace platform::ui {

class EventSystem : public Component {
    PLATFORM_COMPONENT(EventSystem)
public:
    static constexpr float kDefaultDragThreshold = 10.0f; // pixels

    float pixelDragThreshold = kDefaultDragThreshold; // pixels
    bool readInputDevices = true;

    static EventSystem* current();
    int executionPriority() const override { return -100; }

    // One pointer's state this frame: position in screen pixels, whether it
    // is down. A pointer seen for the first time starts up (not pressed).
    void processPointer(int pointerId, const Vec2& position, bool pressed);
    // Scroll wheel steps for a pointer, sent to the object under it.
    void processScroll(int pointerId, const Vec2& steps);
    // The pointer is gone (a finger lifted): exits are sent and its state dropped.
    void removePointer(int pointerId);
    const PointerEventData* pointer(int pointerId) const;
    // Pointer updates that raycast the canvases (the others reused the last hit).
    uint64_t raycastCount() const { return m_raycasts; }

    // Hits of every raycast target under a screen point, topmost first.
    std::vector<RaycastResult> raycastAll(const Vec2& screen) const;
    void raycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) const {
        out = raycastAll(data.position);
    }
    // The pointer is over a UI element (the mouse when no id is given).
    bool isPointerOverGameObject(int pointerId = kMousePointerId) const;

    Object* currentSelectedGameObject() const { return m_selected.get(); }
    // Sends deselect to the old and select to the new object.
    void setSelectedGameObject(Object* object);

    // Typed text (UTF-8) and editing keys for the selected object.
    void sendTextInput(const std::string& utf8);
    void sendEditKey(EditKey key);

    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

private:
    PointerEventData& pointerData(int pointerId);
    void updateHover(PointerEventData& data, Object* target);
    void press(PointerEventData& data, Object* hit);
    void release(PointerEventData& data, Object* hit);
    void drag(PointerEventData& data);
    void readDevices();

    std::map<int, PointerEventData> m_pointers;
    Ref<Object> m_selected;
    std::vector<int> m_touchIds; // fingers seen last frame
    bool m_standingBy = false;   // disabled itself for another running system
    uint64_t m_raycasts = 0;
};

} // namespace platform::ui
