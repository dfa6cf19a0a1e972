#pragma once
// Orbit camera of the main menu's garage: circles the showcase car on its
// own, spins with one finger or the mouse (with inertia), zooms with two
// fingers or the wheel, and in manual mode glides to a fixed three-quarter
// view. Touches and clicks that start on an interface element are ignored.
// Moves its own object after all frame updates, in scaled time.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"
#include "platform/input/InputDevice.h"
#include "platform/math/Math.h"

#include <string>
#include <vector>

class VEKO_CameraCarSelection : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_CameraCarSelection)
public:
    static constexpr float kGlideYaw = 140.0f;     // degrees
    static constexpr float kGlidePitch = 3.0f;     // degrees
    static constexpr float kGlideDistance = 5.0f;  // m
    static constexpr float kWheelZoomStep = 0.5f;  // m per wheel step

    void StopAutoRotation();
    void StartAutoRotation();

    platform::Ref<platform::Object> target; // the point orbited
    std::string targetName;                 // looked up by name when target is not set
    float distance = 5.0f;                  // m, current orbit radius
    float minDistance = 2.0f, maxDistance = 10.0f; // m, zoom limits
    float zoomSpeed = 2.0f;                 // m per pixel-second of pinch
    float speed = 25.0f;                    // degrees per second (per pixel when dragging)
    float speedX = 0.5f;                    // 1/s, pitch return rate during auto-rotation
    float angle = 10.0f;                    // degrees, pitch the auto-rotation returns to
    float minYAngle = -90.0f, maxYAngle = 90.0f; // degrees
    float x = 0.0f, y = 0.0f;               // degrees, yaw and pitch
    bool isTouchingScreen = false;          // a drag that began off the interface is going on
    bool autoRotationEnabled = true;
    float touchRotationSpeed = 0.0f;        // degrees of yaw per frame (inertia)
    float stopAngle = 10.0f, stopDistance = 5.0f; // kept for scene data; not read
    float positionX = 5.0f;                 // m, radius eased to after StartAutoRotation
    platform::Quat rotation;                // pose computed this frame
    platform::Vec3 position;                // m, world
    bool isAutoMode = true;
    bool moveCamera = false;                // the manual glide finished or was interrupted
    float lerpSpeed = 3.0f;                 // 1/s
    bool zoomFinger = false;                // easing of the radius to positionX is active
    bool readMouse = true;                  // the mouse acts as one finger and its wheel zooms

protected:
    void onStart() override;
    void onLateFrame() override;

private:
    // This frame's fingers: the touchscreen's, or the mouse as finger 0 while
    // its left button is down or was just released.
    std::vector<platform::Touch> Touches() const;
    static bool OverInterface(const platform::Touch& touch);
    void Orbit(const std::vector<platform::Touch>& touches, float dt);
};
