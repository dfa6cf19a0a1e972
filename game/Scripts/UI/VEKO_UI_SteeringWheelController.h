#pragma once
// On-screen steering wheel. Angles in degrees, positive clockwise as seen
// on screen; positions in screen pixels. A held touch turns the wheel by the
// change of the touch's angle around the centre (from straight up), up to
// the maximum each way; released, it returns at resetPosSpeed x 100 degrees
// per second. input = angle / maximum, -1..1, rounded to 0.01.
// The wheel is released by the end of a drag and by lifting a touch that
// never dragged (a tap).

#include "Base/VEKO_UIComponent.h"

#include "platform/math/Vec2.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventData.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

class VEKO_UI_SteeringWheelController : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_SteeringWheelController)
public:
    static constexpr float RESET_SPEED_SCALE = 100.0f; // degrees per second per unit of reset speed

    platform::Ref<platform::ui::Image> steeringWheelTexture;
    float input = 0.0f;                              // -1..1
    float steeringWheelAngle = 0.0f;                 // degrees, clockwise positive
    float steeringWheelMaximumsteerAngle = 270.0f;   // degrees each way
    float steeringWheelResetPosSpeed = 20.0f;        // x 100 degrees per second
    float steeringWheelCenterDeadZoneRadius = 5.0f;  // pixels
    platform::Ref<platform::ui::RectTransform> steeringWheelRect;
    platform::Ref<platform::ui::CanvasGroup> steeringWheelCanvasGroup;
    float steeringWheelTempAngle = 0.0f; // degrees, touch angle of the previous frame
    float steeringWheelNewAngle = 0.0f;  // degrees, touch angle of this frame
    bool steeringWheelPressed = false;
    platform::Vec2 steeringWheelCenter;   // pixels
    platform::Vec2 steeringWheelTouchPos; // pixels

    bool IsPressed() const { return steeringWheelPressed; }

    void PointerDown(const platform::ui::PointerEventData& data);
    void Drag(const platform::ui::PointerEventData& data) { steeringWheelTouchPos = data.position; }
    void Release() { steeringWheelPressed = false; }

    // Unsigned angle between straight up and (touch - centre); 0 when they coincide.
    static float AngleFromUp(const platform::Vec2& centre, const platform::Vec2& touch);

protected:
    void onCreate() override;
    void onEnable() override { ResetInput(); }
    void onDisable() override { ResetInput(); }
    void onLateFrame() override;

private:
    void ResetInput() {
        steeringWheelPressed = false;
        input = 0.0f;
    }
    void SteeringWheelControlling();
};
