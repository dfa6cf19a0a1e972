/*
 * Turns touches on an image into a steering value. Pointer events only record the touch position
 * and the pressed flag; the turning happens once per frame in onLateFrame, where
 * SteeringWheelControlling updates the angle and the picture before input is derived from it.
 * While pressed, the wheel follows changes in touch angle, and otherwise it runs back to zero.
 */
#include "UI/VEKO_UI_SteeringWheelController.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"
#include "platform/ui/EventTrigger.h"

#include <algorithm>
#include <cmath>

using platform::ui::UIEventType;

float VEKO_UI_SteeringWheelController::AngleFromUp(const platform::Vec2& centre, const platform::Vec2& touch) {
    const platform::Vec2 d = touch - centre;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Avoids a division by zero when the touch lies exactly on the centre.
    if (length <= 0.0f) return 0.0f;
    // Rounding can push the quotient just past 1, where acos would give NaN. The factor below
    // converts radians to degrees.
    const float cosine = std::clamp(d.y / length, -1.0f, 1.0f);
    return std::acos(cosine) * 57.29578f;
}

void VEKO_UI_SteeringWheelController::onCreate() {
    steeringWheelTexture = object().getComponent<platform::ui::Image>();
    platform::ui::Image* image = steeringWheelTexture.get();
    if (!image) return;
    platform::Object& holder = image->object();
    steeringWheelRect = holder.getComponent<platform::ui::RectTransform>();
    steeringWheelCanvasGroup = holder.getComponent<platform::ui::CanvasGroup>();
    if (steeringWheelRect) steeringWheelCenter = steeringWheelRect->position();
    auto* trigger = holder.getComponent<platform::ui::EventTrigger>();
    if (!trigger) trigger = holder.addComponent<platform::ui::EventTrigger>();
    auto pointer = [](platform::ui::BaseEventData& d) { return dynamic_cast<platform::ui::PointerEventData*>(&d); };
    trigger->addListener(UIEventType::PointerDown, [this, pointer](platform::ui::BaseEventData& d) {
        if (auto* p = pointer(d)) PointerDown(*p);
    });
    trigger->addListener(UIEventType::Drag, [this, pointer](platform::ui::BaseEventData& d) {
        if (auto* p = pointer(d)) Drag(*p);
    });
    trigger->addListener(UIEventType::EndDrag, [this](platform::ui::BaseEventData&) { Release(); });
    // A tap that never dragged gets no end of drag: its lift releases the wheel too.
    trigger->addListener(UIEventType::PointerUp, [this](platform::ui::BaseEventData&) { Release(); });
}

// Reads the centre again because the rect may have moved since onCreate. Starting the previous
// angle at the touch's own angle makes the first change zero, so the wheel does not jump to the
// finger.
void VEKO_UI_SteeringWheelController::PointerDown(const platform::ui::PointerEventData& data) {
    if (steeringWheelRect) steeringWheelCenter = steeringWheelRect->position();
    steeringWheelPressed = true;
    steeringWheelTouchPos = data.position;
    steeringWheelTempAngle = AngleFromUp(steeringWheelCenter, steeringWheelTouchPos);
}

void VEKO_UI_SteeringWheelController::onLateFrame() {
    SteeringWheelControlling();
    // A zero maximum would divide by zero: such a wheel steers nothing.
    if (steeringWheelMaximumsteerAngle <= 0.0f) {
        input = 0.0f;
        return;
    }
    // Rounds to hundredths: 100 degrees of 270 is 0.3704, which becomes 37 and then 0.37.
    input = std::nearbyint(steeringWheelAngle / steeringWheelMaximumsteerAngle * 100.0f) / 100.0f;
}

void VEKO_UI_SteeringWheelController::SteeringWheelControlling() {
    platform::ui::Image* image = steeringWheelTexture.get();
    // Returns before the rect is used below; the angle keeps its value meanwhile.
    if (!steeringWheelCanvasGroup || !steeringWheelRect) {
        if (image) image->object().setActive(false);
        return;
    }
    if (image && !image->object().activeSelf()) image->object().setActive(true);
    // Keeps the clamp bounds in order, as std::clamp is undefined when the lower one exceeds the
    // upper.
    const float maximum = std::max(0.0f, steeringWheelMaximumsteerAngle);
    if (steeringWheelPressed) {
        steeringWheelNewAngle = AngleFromUp(steeringWheelCenter, steeringWheelTouchPos);
        const platform::Vec2 d = steeringWheelTouchPos - steeringWheelCenter;
        if (std::sqrt(d.x * d.x + d.y * d.y) > steeringWheelCenterDeadZoneRadius) {
            const float change = steeringWheelNewAngle - steeringWheelTempAngle;
            // AngleFromUp has no sign, so the side of the centre supplies it. Right of the centre,
            // moving from 30 to 50 degrees adds 20; on the left, moving up from 50 to 30 is a
            // change of -20, which is negated and also adds 20, both clockwise.
            steeringWheelAngle += steeringWheelTouchPos.x > steeringWheelCenter.x ? change : -change;
        }
        steeringWheelAngle = std::clamp(steeringWheelAngle, -maximum, maximum);
        // Updated inside the dead zone too, so movement there is dropped instead of being applied
        // at once when the touch leaves it.
        steeringWheelTempAngle = steeringWheelNewAngle;
    } else if (steeringWheelAngle != 0.0f) {
        // Snaps to zero when near. At speed 20 and 0.016 s a frame, the step is 32 degrees: 100
        // goes to 68, 36, 4, and then 0, as 4 is below 20. The max and min below stop a long frame
        // from swinging past zero.
        if (steeringWheelResetPosSpeed > std::fabs(steeringWheelAngle)) {
            steeringWheelAngle = 0.0f;
        } else {
            const float step = steeringWheelResetPosSpeed * RESET_SPEED_SCALE * platform::Time::deltaTime();
            steeringWheelAngle = steeringWheelAngle > 0.0f ? std::max(0.0f, steeringWheelAngle - step)
                                                           : std::min(0.0f, steeringWheelAngle + step);
        }
    }
    // The sign flips because the wheel's angle counts clockwise as positive.
    steeringWheelRect->setRotation(-steeringWheelAngle);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_SteeringWheelController, VEKO_UIComponent) {
    using W = VEKO_UI_SteeringWheelController;
    t.field("steeringWheelMaximumsteerAngle", &W::steeringWheelMaximumsteerAngle);
    t.field("steeringWheelResetPosSpeed", &W::steeringWheelResetPosSpeed);
    t.field("steeringWheelCenterDeadZoneRadius", &W::steeringWheelCenterDeadZoneRadius);
}
