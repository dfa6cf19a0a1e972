#pragma once
// The trigger volume of a parking spot. Only the player car counts: each of
// its colliders (on the vehicle layers) entering restarts the hold, and one
// of them leaving cancels it. Other cars driving through change nothing.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"

#include <cstdint>

class ParkingManager;
class VEKO_CarController;

class ParkingFinish : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(ParkingFinish)
public:
    uint32_t vehicleLayer = 0; // layer mask of the colliders that count as the car
    platform::Ref<ParkingManager> parkingManager;

    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

protected:
    void onStart() override;

private:
    // The collider belongs to the player's car and lies on a vehicle layer.
    bool IsPlayerCar(const platform::Collider& other) const;
    ParkingManager* Manager();
};
