#pragma once
// The sale spot: the local player's car driving in opens the sell panel
// (when the car may be sold and is not listed); driving out closes it.

#include "platform/base/Ref.h"
#include "platform/core/Component.h"

class CarSaleManager;
class VEKO_CarController;

class CarSaleSpotTrigger : public platform::Component {
    PLATFORM_COMPONENT(CarSaleSpotTrigger)
public:
    platform::Ref<CarSaleManager> carSaleManager; // found in the scene when not set

    // The local player's car the collider belongs to, or null.
    static VEKO_CarController* LocalCarOf(platform::Collider& other, CarSaleManager& manager);

protected:
    void onStart() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
};

// The exit of the sale area: the local player's listed car driving through it is withdrawn.
class CarSaleParkingExitTrigger : public platform::Component {
    PLATFORM_COMPONENT(CarSaleParkingExitTrigger)
public:
    platform::Ref<CarSaleManager> carSaleManager;

protected:
    void onStart() override;
    void onTriggerEnter(platform::Collider& other) override;
};
