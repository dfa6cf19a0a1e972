#pragma once
// The minimap camera: follows the local player's car from behind and above,
// turned with it, and keeps the car's map icon ("IconGPS") flat and turned
// with the car. Without a car it searches again after every frame; the
// search is logged once until a car is found, then quietly retried.
// Offline the player's car is taken before any other, also when it turns
// up after another car was taken.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

class CameraFollow : public platform::Component {
    PLATFORM_COMPONENT(CameraFollow)
public:
    static constexpr const char* ICON_NAME = "IconGPS";

    float cameraHeight = 93.4f;      // m above the car
    float backwardDistance = 135.5f; // m behind the car
    float cameraTiltAngle = 23.2f;   // degrees of downward pitch
    platform::Ref<platform::Object> target;
    platform::Ref<platform::Object> gpsIcon;

    // Searches the car again: online the local player's, offline the player's or else the first.
    void FocusCar();
    // Puts the camera and the icon where the target asks for.
    void Follow();

    // The camera's pose for a car at position with heading yaw (degrees).
    static platform::Vec3 CameraPosition(const platform::Vec3& car, float yaw, float backward, float height);

protected:
    void onStart() override { FocusCar(); }
    void onLateFrame() override;

private:
    bool m_quietSearch = false; // a failed search was logged: retry without logging
    bool m_multiplayer = false; // as the last search found the store
};
