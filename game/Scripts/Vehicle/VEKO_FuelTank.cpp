/*
 * Turns throttle and RPM into a fuel rate each frame and takes that frame's share from the tank.
 * OnStart has to run first, as it sets the full capacity that both refills and the fill ratio rest
 * on. The tank acts on the engine in one way: it clears engineRunning when the fuel is gone.
 */
#include "Vehicle/VEKO_FuelTank.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/time/Time.h"

#include <algorithm>

namespace math = platform::math;

namespace {
constexpr float kIdleRPM = 100.0f;          // RPM above which a still engine burns its idle throttle
constexpr float kRealRPMLimit = 1000.0f;    // RPM; an engine limit at or below this is not real
constexpr float kFallbackReferenceRPM = 6000.0f;
constexpr float kSecondsPerHour = 3600.0f;
} // namespace

void VEKO_FuelTank::OnStart() {
    VEKO_Component::OnStart();
    // The full size is saved before the level is scaled: 60 litres with a fill of 0.5 give a
    // default of 60 and a level of 30.
    fuelTankCapacityDefault = fuelTankCapacity;
    fuelTankFillAmount = math::clamp01(fuelTankFillAmount);
    fuelTankCapacity = fuelTankCapacityDefault * fuelTankFillAmount;
}

void VEKO_FuelTank::Refill(float amountOfFuel) {
    fuelTankCapacity = std::min(fuelTankCapacityDefault, fuelTankCapacity + amountOfFuel * platform::Time::deltaTime());
}

void VEKO_FuelTank::onFrame() {
    // An authored empty tank has no level to show.
    fuelTankFillAmount = fuelTankCapacityDefault > 0.0f ? math::clamp01(fuelTankCapacity / fuelTankCapacityDefault) : 0.0f;
    VEKO_CarController* car = CarController();
    VEKO_Engine* engine = car ? car->Engine() : nullptr;
    if (!engine || !engine->engineRunning) return;
    float throttle = car->throttleInput_V;
    if (throttle < minimalIdleThrottle && engine->engineRPM > kIdleRPM) throttle = minimalIdleThrottle;
    const float reference = engine->maxEngineRPM > kRealRPMLimit ? car->maxEngineRPM : kFallbackReferenceRPM;
    // Load is throttle times RPM share: 0.5 at 3000 of 6000 RPM is 0.25, so rates of 1 and 25 give
    // 1 + 24 × 0.25 = 7 l/h.
    const float x = math::clamp01(throttle * math::clamp01(reference > 0.0f ? engine->engineRPM / reference : 0.0f));
    currentLitersPerHour = baseLitersPerHour + (maxLitersPerHour - baseLitersPerHour) * x;
    fuelTankCapacity -= platform::Time::deltaTime() * currentLitersPerHour / kSecondsPerHour;
    // The level never stays below 0. With stopEngine, an engine started on an empty tank is
    // stopped again here.
    if (fuelTankCapacity <= 0.0f) {
        fuelTankCapacity = 0.0f;
        if (stopEngine) engine->engineRunning = false;
    }
}

PLATFORM_REGISTER_COMPONENT(VEKO_FuelTank, VEKO_Component) {
    using F = VEKO_FuelTank;
    t.field("fuelTankCapacity", &F::fuelTankCapacity);
    t.field("fuelTankFillAmount", &F::fuelTankFillAmount);
    t.field("stopEngine", &F::stopEngine);
    t.field("fuelTankCapacityDefault", &F::fuelTankCapacityDefault);
    t.field("baseLitersPerHour", &F::baseLitersPerHour);
    t.field("maxLitersPerHour", &F::maxLitersPerHour);
    t.field("minimalIdleThrottle", &F::minimalIdleThrottle);
    t.field("currentLitersPerHour", &F::currentLitersPerHour);
}
