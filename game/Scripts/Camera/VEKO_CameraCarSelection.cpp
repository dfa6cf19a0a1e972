/*
 * Keeps a yaw, a pitch and a radius around a target and rebuilds the object's pose from them in
 * each late frame. onStart reads the starting angles from the object's own rotation, then
 * onLateFrame gathers the fingers and hands them with the frame time to Orbit. There zoom comes
 * first, then auto-rotation, drag and inertia, and the pose is taken from the result.
 * StartAutoRotation and StopAutoRotation only set flags, which Orbit acts on in its next run.
 */
#include "Camera/VEKO_CameraCarSelection.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"
#include "platform/time/Time.h"
#include "platform/ui/EventSystem.h"

using namespace platform;

// Leaving auto mode lets Orbit glide to the fixed view, but only while moveCamera is still false.
// Once a glide has ended, another needs StartAutoRotation first, since that clears the flag.
void VEKO_CameraCarSelection::StopAutoRotation() {
    autoRotationEnabled = false;
    isAutoMode = false;
}

void VEKO_CameraCarSelection::StartAutoRotation() {
    zoomFinger = true;
    autoRotationEnabled = true;
    isAutoMode = true;
    moveCamera = false;
}

void VEKO_CameraCarSelection::onStart() {
    if (target.missing() && !targetName.empty()) target = Runtime::current().findByName(targetName);
    Object* pivot = target.get();
    if (!pivot) return;
    const Vec3 euler = object().rotation().eulerAngles();
    x = euler.y;
    // Pitch above 180 is turned into its negative equal, 350 becoming -10, so that the later clamp
    // to minYAngle..maxYAngle works on a signed angle.
    y = euler.x > 180.0f ? euler.x - 360.0f : euler.x;
    rotation = Quat::euler(y, x, 0.0f);
    position = rotation * Vec3(0.0f, 0.0f, -distance) + pivot->position();
    object().setPosition(position);
    object().setRotation(rotation);
}

std::vector<Touch> VEKO_CameraCarSelection::Touches() const {
    InputSystem& input = InputSystem::instance();
    Touchscreen& screen = input.touches();
    std::vector<Touch> touches;
    for (size_t i = 0; i < screen.touchCount(); ++i) touches.push_back(screen.touch(i));
    if (!touches.empty() || !readMouse) return touches;
    Mouse& mouse = input.mouse();
    Touch finger;
    finger.position = mouse.position();
    finger.delta = mouse.delta();
    if (mouse.wasPressedThisFrame("leftButton")) {
        finger.phase = TouchPhase::Began;
        // Movement made before the press must not count as drag, so the first frame has no delta.
        finger.delta = Vec2();
    } else if (mouse.wasReleasedThisFrame("leftButton")) {
        finger.phase = TouchPhase::Ended;
    } else if (mouse.isPressed("leftButton")) {
        finger.phase = finger.delta.sqrMagnitude() > 0.0f ? TouchPhase::Moved : TouchPhase::Stationary;
    } else {
        return touches;
    }
    touches.push_back(finger);
    return touches;
}

// Without an event system nothing counts as interface, and every touch reaches the camera.
bool VEKO_CameraCarSelection::OverInterface(const Touch& touch) {
    const ui::EventSystem* events = ui::EventSystem::current();
    return events && !events->raycastAll(touch.position).empty();
}

void VEKO_CameraCarSelection::onLateFrame() {
    // Orbit dereferences the target unchecked, so this test has to come first.
    if (!target.get()) return;
    Orbit(Touches(), Time::deltaTime());
}

void VEKO_CameraCarSelection::Orbit(const std::vector<Touch>& touches, float dt) {
    const size_t count = touches.size();

    if (count == 2 && !OverInterface(touches[0]) && !OverInterface(touches[1])) {
        const Touch& a = touches[0];
        const Touch& b = touches[1];
        // Position minus delta is where each finger was last frame. Fingers closing from 200 to
        // 150 px at zoomSpeed 2 and dt 0.02 add 50 * 2 * 0.02 = 2 m to the radius.
        const float previousGap = ((a.position - a.delta) - (b.position - b.delta)).magnitude();
        const float currentGap = (a.position - b.position).magnitude();
        distance = math::clamp(distance + (previousGap - currentGap) * zoomSpeed * dt, minDistance, maxDistance);
    }
    if (count == 0 && readMouse) {
        Mouse& mouse = InputSystem::instance().mouse();
        const float steps = mouse.scroll().y;
        Touch pointer;
        pointer.position = mouse.position();
        if (steps != 0.0f && !OverInterface(pointer)) {
            distance = math::clamp(distance - steps * kWheelZoomStep, minDistance, maxDistance);
            zoomFinger = false; // the player's zoom wins over the easing back
        }
    }

    if (zoomFinger) {
        if (count > 0 && touches.back().phase == TouchPhase::Began) zoomFinger = false;
        distance += (positionX - distance) * math::clamp01(dt * 0.5f);
    }

    if (count != 2 && !isTouchingScreen && autoRotationEnabled && isAutoMode) {
        x += touchRotationSpeed + speed * dt;
        y = math::clamp(y + (angle - y) * math::clamp01(speedX * dt), minYAngle, maxYAngle);
    }

    if (count > 0) {
        const Touch& touch = touches[0];
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled) {
            // touchRotationSpeed is left alone here, so the spin coasts on after release.
            isTouchingScreen = false;
        } else {
            const bool over = OverInterface(touch);
            if (touch.phase == TouchPhase::Began) {
                touchRotationSpeed = 0.0f;
                // Decided once per touch: a drag that began on the interface stays ignored even
                // after it slides off.
                isTouchingScreen = !over;
            }
            if (count != 2 && isTouchingScreen && !over) {
                x += touch.delta.x * speed * dt;
                y = math::clamp(y - touch.delta.y * speed * dt, minYAngle, maxYAngle);
                touchRotationSpeed = touch.delta.x * speed * dt;
            }
        }
    }

    x += touchRotationSpeed;
    // Inertia fades by dt * 5 per frame, 10% at dt 0.02. The clamp stops it at zero on frames
    // longer than 0.2 s instead of reversing it.
    touchRotationSpeed += (0.0f - touchRotationSpeed) * math::clamp01(dt * 5.0f);

    rotation = Quat::euler(y, x, 0.0f);
    position = rotation * Vec3(0.0f, 0.0f, -distance) + target->position();

    // Wrapping keeps yaw comparable with kGlideYaw after many turns: 500 becomes 140.
    x = math::repeat(x, 360.0f);

    // The pose is already computed, so a glide step shows in the next frame. Yaw moves linearly,
    // from 350 down to 140 without crossing 0.
    if (!isAutoMode) {
        if (!moveCamera) {
            const float k = math::clamp01(dt * lerpSpeed);
            x += (kGlideYaw - x) * k;
            y += (kGlidePitch - y) * k;
            distance += (kGlideDistance - distance) * k;
            // Yaw alone ends the glide; pitch and radius stay where they are by then.
            if (std::abs(x - kGlideYaw) < 0.1f) moveCamera = true;
        }
        if (count > 0 && touches[0].phase == TouchPhase::Began && !OverInterface(touches[0])) moveCamera = true;
    }

    object().setPosition(position);
    object().setRotation(rotation);
}

// Yaw, pitch and the mode flags isAutoMode and moveCamera are not registered: they are run state.
PLATFORM_REGISTER_COMPONENT(VEKO_CameraCarSelection, VEKO_GenericComponent) {
    t.field("target", &VEKO_CameraCarSelection::target);
    t.field("targetName", &VEKO_CameraCarSelection::targetName);
    t.field("distance", &VEKO_CameraCarSelection::distance);
    t.field("minDistance", &VEKO_CameraCarSelection::minDistance);
    t.field("maxDistance", &VEKO_CameraCarSelection::maxDistance);
    t.field("zoomSpeed", &VEKO_CameraCarSelection::zoomSpeed);
    t.field("speed", &VEKO_CameraCarSelection::speed);
    t.field("speedX", &VEKO_CameraCarSelection::speedX);
    t.field("angle", &VEKO_CameraCarSelection::angle);
    t.field("minYAngle", &VEKO_CameraCarSelection::minYAngle);
    t.field("maxYAngle", &VEKO_CameraCarSelection::maxYAngle);
    t.field("autoRotationEnabled", &VEKO_CameraCarSelection::autoRotationEnabled);
    t.field("stopAngle", &VEKO_CameraCarSelection::stopAngle);
    t.field("stopDistance", &VEKO_CameraCarSelection::stopDistance);
    t.field("positionX", &VEKO_CameraCarSelection::positionX);
    t.field("lerpSpeed", &VEKO_CameraCarSelection::lerpSpeed);
    t.field("readMouse", &VEKO_CameraCarSelection::readMouse);
}
