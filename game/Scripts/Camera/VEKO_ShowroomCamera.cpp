/*
 * Keeps orbit angles in orbitX (yaw) and orbitY (pitch), changed by drag events and by automatic
 * turning, and converts them into a camera pose around the target after each frame update. Drag
 * handlers are attached to the panel while the component is enabled and removed when it is
 * disabled. The pose is either eased toward or set directly, depending on smooth.
 */
#include "Camera/VEKO_ShowroomCamera.h"

#include "Inputs/VEKO_InputManager.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"
#include "platform/ui/EventData.h"
#include "platform/ui/EventTrigger.h"

using namespace platform;

void VEKO_ShowroomCamera::OnDrag(const ui::PointerEventData& eventData) {
    // With the default dragSpeed, a drag of 50 units turns the orbit by 50 * 10 * 0.02 = 10
    // degrees. Vertical movement is subtracted, so a positive delta lowers the pitch.
    orbitX += eventData.delta.x * dragSpeed * kDragScale;
    orbitY -= eventData.delta.y * dragSpeed * kDragScale;
}

void VEKO_ShowroomCamera::Inputs() { VEKO_InputManager::Instance(); }

void VEKO_ShowroomCamera::onEnable() {
    ui::EventTrigger* panel = dragPanel.get();
    if (!panel) return;
    using ui::UIEventType;
    panel->entry(UIEventType::BeginDrag).subscribe(this, [this](ui::BaseEventData&) { SetDrag(true); });
    panel->entry(UIEventType::EndDrag).subscribe(this, [this](ui::BaseEventData&) { SetDrag(false); });
    panel->entry(UIEventType::Drag).subscribe(this, [this](ui::BaseEventData& data) {
        if (auto* pointer = dynamic_cast<ui::PointerEventData*>(&data)) OnDrag(*pointer);
    });
}

void VEKO_ShowroomCamera::onDisable() {
    ui::EventTrigger* panel = dragPanel.get();
    if (!panel) return;
    // Handlers capture this, so they must be gone before the component is.
    for (ui::UIEventType type : {ui::UIEventType::BeginDrag, ui::UIEventType::EndDrag, ui::UIEventType::Drag})
        panel->entry(type).unsubscribe(this);
    // An EndDrag can no longer arrive after unsubscribing, so the flag is cleared here.
    draggingNow = false;
}

void VEKO_ShowroomCamera::onLateFrame() {
    Inputs();
    Object* pivot = target.get();
    if (!pivot) {
        Log::warning("Camera target not found!");
        // Switching itself off keeps the warning from repeating every frame.
        setEnabled(false);
        return;
    }
    // This uses scaled time, so automatic turning stops when time is paused, while the easing
    // below continues.
    if (orbitingNow) orbitX += Time::deltaTime() * orbitSpeed;
    // The wrap comes before the clamp, so a pitch of 370 becomes 10 and stays within the default
    // limits instead of being cut to maxY.
    if (orbitY < -360.0f) orbitY += 360.0f;
    if (orbitY > 360.0f) orbitY -= 360.0f;
    orbitY = math::clamp(orbitY, minY, maxY);

    const Quat goalRotation = Quat::euler(orbitY, orbitX, 0.0f);
    // The offset lies behind the goal rotation's forward, so the camera looks straight at the
    // pivot from distance metres away.
    const Vec3 goalPosition = goalRotation * Vec3(0.0f, 0.0f, -distance) + pivot->position();
    if (smooth) {
        const float step = Time::unscaledDeltaTime() * kEaseRate;
        object().setRotation(Quat::slerp(object().rotation(), goalRotation, step));
        // A frame longer than 0.1 s would give a step above 1; the clamp keeps the position from
        // overshooting its goal.
        object().setPosition(Vec3::lerp(object().position(), goalPosition, math::clamp01(step)));
    } else {
        object().setRotation(goalRotation);
        object().setPosition(goalPosition);
    }
}

PLATFORM_REGISTER_COMPONENT(VEKO_ShowroomCamera, VEKO_GenericComponent) {
    t.field("target", &VEKO_ShowroomCamera::target);
    t.field("dragPanel", &VEKO_ShowroomCamera::dragPanel);
    t.field("distance", &VEKO_ShowroomCamera::distance);
    t.field("orbitingNow", &VEKO_ShowroomCamera::orbitingNow);
    t.field("orbitSpeed", &VEKO_ShowroomCamera::orbitSpeed);
    t.field("smooth", &VEKO_ShowroomCamera::smooth);
    t.field("smoothingFactor", &VEKO_ShowroomCamera::smoothingFactor);
    t.field("minY", &VEKO_ShowroomCamera::minY);
    t.field("maxY", &VEKO_ShowroomCamera::maxY);
    t.field("dragSpeed", &VEKO_ShowroomCamera::dragSpeed);
    t.field("orbitX", &VEKO_ShowroomCamera::orbitX);
    t.field("orbitY", &VEKO_ShowroomCamera::orbitY);
}
