#pragma once
// Zone that refills the fuel tank of a car staying inside at refillSpeed
// litres per second, once per car and physics step however many of its
// colliders are inside, up to the tank's capacity.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"

#include <cstdint>
#include <vector>

class VEKO_CarController;

class VEKO_GasStation : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_GasStation)
public:
    float refillSpeed = 1.0f; // l/s

    void onTriggerStay(platform::Collider& other) override;

private:
    uint64_t refilledStep = 0;                                   // physics step of refilledCars
    std::vector<platform::Ref<VEKO_CarController>> refilledCars; // refilled in that step
};
