#pragma once
// Fails the parking level when any of the player car's own solid colliders
// (those on the vehicle layers) penetrates a solid collider off those layers:
// a wall, a cone, a barrier. Trigger volumes never count. Tested every
// physics step with one box query per car collider; the list of car
// colliders is gathered once. After the level has ended, by this or any
// other end, nothing is tested any more.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"

#include <cstdint>
#include <vector>

namespace platform {
class Collider;
}
class ParkingManager;
class VEKO_CarController;

class ParkingCollisionDetector : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(ParkingCollisionDetector)
public:
    uint32_t vehicleLayer = 0; // layer mask of the car's own colliders
    platform::Ref<ParkingManager> parkingManager;
    platform::Ref<VEKO_CarController> carController;
    std::vector<platform::Ref<platform::Collider>> vehicleColliders;
    bool levelFailed = false;

protected:
    void onStart() override;
    void onPhysicsStep() override;

private:
    void FindCar();
    void GatherColliders();
    bool Touches(const platform::Collider& own) const;
    void Fail();
};
