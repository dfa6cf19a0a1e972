#pragma once
// Fuel tank add-on: burns fuel at a rate between baseLitersPerHour (idle)
// and maxLitersPerHour (full throttle at the car's maximum RPM) and, with
// stopEngine, stops the engine when the tank runs empty. Capacities in
// litres, rates in litres per hour.

#include "Base/VEKO_Component.h"

class VEKO_FuelTank : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_FuelTank)
public:
    // A full tank.
    void Refill() { fuelTankCapacity = fuelTankCapacityDefault; }
    // Adds amountOfFuel litres per second over the current frame or step, up to full.
    void Refill(float amountOfFuel);
    // Reset on enabling or disabling: the tank keeps its fuel.
    void Reload() {}

    float fuelTankCapacity = 60.0f;        // litres in the tank now
    float fuelTankFillAmount = 1.0f;       // 0..1; the initial fill at first start, then the current ratio
    bool stopEngine = true;                // stop the engine when empty
    float fuelTankCapacityDefault = 60.0f; // litres in a full tank, from fuelTankCapacity at first start
    float baseLitersPerHour = 1.0f;        // l/h at idle
    float maxLitersPerHour = 25.0f;        // l/h at full throttle and maximum RPM
    float minimalIdleThrottle = 0.05f;     // throttle assumed while idling
    float currentLitersPerHour = 0.0f;     // l/h of the last frame

protected:
    void OnStart() override;
    void onFrame() override;
};
