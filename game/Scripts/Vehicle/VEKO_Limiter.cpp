/*
 * Compares the car's speed with the limit of its current gear on each physics step. Above the
 * limit it cuts the engine's fuel and may push the body back; at or below it the fuel is restored.
 * The gearbox is required, but the engine is optional: without one the flag and the push still
 * work.
 */
#include "Vehicle/VEKO_Limiter.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"

namespace {
constexpr float kKmhToMps = 0.277778f;
} // namespace

void VEKO_Limiter::onPhysicsStep() {
    VEKO_CarController* car = CarController();
    VEKO_Gearbox* gearbox = car ? car->Gearbox() : nullptr;
    if (!gearbox) return;
    // Overwrites the authored list on each step, so limits set by hand last only while autoSet is
    // off.
    if (autoSet) limitSpeedAtGear = gearbox->TargetSpeeds();
    if (limitSpeedAtGear.empty()) return;
    VEKO_Engine* engine = car->Engine();
    const int gear = gearbox->currentGear;
    // A gear outside the list falls through to the reset at the end, which clears the flag and
    // restores the fuel.
    if (gear >= 0 && gear < static_cast<int>(limitSpeedAtGear.size())) {
        const float limit = limitSpeedAtGear[static_cast<size_t>(gear)];
        if (limit <= 0.0f) return;
        if (car->absoluteSpeed() > limit) {
            limitingNow = true;
            if (engine) engine->cutFuel = true;
            if (applyDownhillForce) ApplyDownhillForce(limit);
            return;
        }
    }
    limitingNow = false;
    if (engine) engine->cutFuel = false;
}

void VEKO_Limiter::ApplyDownhillForce(float limit) {
    VEKO_CarController* car = CarController();
    platform::Rigidbody* body = car ? car->Rigid() : nullptr;
    if (!body) return;
    const platform::Vec3 velocity = body->velocity();
    const float speed = velocity.magnitude();
    // A limit of 100 km/h becomes about 27.8 m/s. Being above a limit of 0 or more also means
    // speed is not zero, which the division needs. Scaling by mass slows light and heavy cars
    // alike.
    if (speed > limit * kKmhToMps) body->addForce(-(velocity / speed) * (downhillForceStrength * body->mass()));
}

PLATFORM_REGISTER_COMPONENT(VEKO_Limiter, VEKO_Component) {
    t.field("limitSpeedAtGear", &VEKO_Limiter::limitSpeedAtGear);
    t.field("autoSet", &VEKO_Limiter::autoSet);
    t.field("limitingNow", &VEKO_Limiter::limitingNow);
    t.field("applyDownhillForce", &VEKO_Limiter::applyDownhillForce);
    t.field("downhillForceStrength", &VEKO_Limiter::downhillForceStrength);
}
