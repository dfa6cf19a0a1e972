#pragma once
// A boom barrier: the arm swings open while anything is inside its trigger
// volume and closes once the last collider has left; two beacons flash
// alternately while it moves and for `afterCloseFlashTime` after it closes.
// Rotations are local Euler angles in degrees; all waits are scaled time.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vec3.h"

#include <vector>

namespace platform {
class Collider;
class Renderer;
} // namespace platform

class BarrierController : public platform::Component {
    PLATFORM_COMPONENT(BarrierController)
public:
    static constexpr const char* kEmissionProperty = "_EmissionColor";

    platform::Ref<platform::Object> barrier;                 // the boom arm
    platform::Vec3 closedRotation = platform::Vec3(0, 0, 0);  // degrees, local
    platform::Vec3 openedRotation = platform::Vec3(0, 0, -90); // degrees, local
    float moveSpeed = 2.0f;                                   // 1/s of movement progress (0.5 s per movement)
    platform::Ref<platform::Renderer> leftBeacon, rightBeacon;
    int materialIndex = 0;                                    // lit material slot of each beacon
    platform::Color emissionOn = platform::Color(8, 0, 0, 8);
    platform::Color emissionOff = platform::Color(0, 0, 0, 1);
    float flashInterval = 0.15f;      // s between alternations
    float afterCloseFlashTime = 2.0f; // s of flashing after the arm has closed

    bool flashing = false;
    // Colliders inside the volume now.
    int InsideCount() const;

protected:
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    // Turns the arm to `euler`; a closing movement then ends the flashing after its wait.
    platform::Routine Move(platform::Vec3 euler, bool closing);
    platform::Routine Flash();
    void StartFlashing();
    void StopFlashing();
    void StopMovement();
    void SetBeacon(platform::Renderer* beacon, bool lit);
    void PruneInside();

    std::vector<platform::Ref<platform::Collider>> m_inside;
    platform::RoutineId m_movement = 0;
    platform::RoutineId m_flash = 0;
};
