/*
 * Refuels from the trigger-stay callback, which arrives per collider and not per car, so each
 * collider is traced to its car and the cars already served in the current physics step are
 * remembered.
 */
#include "Demo/VEKO_GasStation.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_FuelTank.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

#include <algorithm>

void VEKO_GasStation::onTriggerStay(platform::Collider& other) {
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>();
    if (!car) return;
    VEKO_OtherAddons* addons = car->OtherAddonsManager();
    VEKO_FuelTank* tank = addons ? addons->FuelTank() : nullptr;
    if (!tank || !car->Damage()) return;

    const uint64_t step = platform::Runtime::current().time().physicsStepCount;
    // The first callback of a new step empties the list. A car with three colliders inside is
    // refilled by the first callback, and the other two find it listed.
    if (step != refilledStep) {
        refilledStep = step;
        refilledCars.clear();
    }
    const bool already = std::any_of(refilledCars.begin(), refilledCars.end(),
                                     [car](const platform::Ref<VEKO_CarController>& r) { return r.get() == car; });
    if (already) return;
    refilledCars.emplace_back(car);
    tank->Refill(refillSpeed);
}

PLATFORM_REGISTER_COMPONENT(VEKO_GasStation, VEKO_GenericComponent) {
    t.field("refillSpeed", &VEKO_GasStation::refillSpeed);
}
