#pragma once
// Orbit camera of the in-game customisation pose: turns on its own, follows
// drags handed to it by a drag panel, keeps its pitch within minY..maxY and
// eases to its pose in unscaled time (the game may be paused meanwhile).

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"

namespace platform::ui {
class EventTrigger;
struct PointerEventData;
}

class VEKO_ShowroomCamera : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_ShowroomCamera)
public:
    static constexpr float kEaseRate = 10.0f; // 1/s
    static constexpr float kDragScale = 0.02f;

    void OnDrag(const platform::ui::PointerEventData& eventData);
    void ToggleAutoRotation(bool state) { orbitingNow = state; }
    void SetDrag(bool state) { draggingNow = state; }
    void Inputs();

    platform::Ref<platform::Object> target;
    // The drag panel whose drags orbit the camera while it is shown; may be none.
    platform::Ref<platform::ui::EventTrigger> dragPanel;
    float distance = 8.0f;        // m
    bool orbitingNow = true;
    float orbitSpeed = 5.0f;      // degrees per second
    bool smooth = true;
    float smoothingFactor = 5.0f; // kept for scene data; the easing rate is kEaseRate
    float minY = 5.0f, maxY = 35.0f; // degrees
    bool draggingNow = false;
    float dragSpeed = 10.0f;
    float orbitX = 0.0f, orbitY = 0.0f; // degrees

protected:
    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;
};
