/*
 * Decides per frame whether nitrous is in use, drains or refills the bottle, and publishes the
 * fill level. The physics step then reads that decision and passes the torque factor to the
 * engine. Both need the car's engine; without it the bottle stands still.
 */
#include "Vehicle/VEKO_Nos.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/time/Time.h"

#include <algorithm>

namespace {
constexpr float kPressed = 0.5f; // nitrous and throttle inputs count from here
} // namespace

void VEKO_Nos::Reload() {
    nosInUse = false;
    regenerateTimer = 0.0f;
    timer = durationTime;
    amount = 1.0f;
}

void VEKO_Nos::onFrame() {
    VEKO_CarController* car = CarController();
    VEKO_Engine* engine = car ? car->Engine() : nullptr;
    if (!engine) return;
    const float dt = platform::Time::deltaTime();
    nosInUse = car->nosInput_P >= kPressed && engine->engineRunning && car->throttleInput_V >= kPressed;
    // An empty bottle refuses use even with the input held, and the wait is not restarted, so
    // refilling can begin under a held button.
    if (timer <= 0.0f) {
        nosInUse = false;
    } else if (nosInUse) {
        regenerateTimer = 0.0f;
        timer = std::max(0.0f, timer - dt);
    }
    // Counting stops once the wait is over. With the defaults, a bottle left at 1.5 s is full
    // again 3.5 s after the last use: 2 s of waiting, then 1.5 s of refilling.
    if (regenerateTimer < regenerateTime) regenerateTimer += dt;
    if (regenerateTimer >= regenerateTime) timer += dt * regenerateRate;
    // The inner max keeps the range valid for a negative durationTime; the next line avoids
    // dividing by zero and shows such a bottle as empty.
    timer = platform::math::clamp(timer, 0.0f, std::max(0.0f, durationTime));
    amount = durationTime > 0.0f ? timer / durationTime : 0.0f;
}

void VEKO_Nos::onPhysicsStep() {
    if (!nosInUse) return;
    VEKO_CarController* car = CarController();
    if (VEKO_Engine* engine = car ? car->Engine() : nullptr) engine->Multiply(torqueMultiplier);
}

PLATFORM_REGISTER_COMPONENT(VEKO_Nos, VEKO_Component) {
    t.field("nosInUse", &VEKO_Nos::nosInUse);
    t.field("torqueMultiplier", &VEKO_Nos::torqueMultiplier);
    t.field("amount", &VEKO_Nos::amount);
    t.field("durationTime", &VEKO_Nos::durationTime);
    t.field("timer", &VEKO_Nos::timer);
    t.field("regenerateTime", &VEKO_Nos::regenerateTime);
    t.field("regenerateTimer", &VEKO_Nos::regenerateTimer);
    t.field("regenerateRate", &VEKO_Nos::regenerateRate);
}
