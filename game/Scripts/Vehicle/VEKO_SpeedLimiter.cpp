/*
 * While a car stays in the trigger its damping is rewritten from its current speed, and on exit
 * the value stored at its first contact is put back.
 */
#include "Vehicle/VEKO_SpeedLimiter.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace {
constexpr float kDragPerKmh = 0.02f; // 1/s of damping per km/h of speed
} // namespace

void VEKO_SpeedLimiter::onTriggerStay(platform::Collider& other) {
    VEKO_CarController* car = other.getComponentInParent<VEKO_CarController>();
    platform::Rigidbody* body = car ? car->Rigid() : nullptr;
    if (!body) return;
    if (defaultDrag == -1.0f) defaultDrag = body->drag();
    // try_emplace stores only on a body's first call; later calls read the damping already raised
    // here, which must not replace the original.
    m_entryDrag.try_emplace(body, body->drag());
    // At 100 km/h this sets 2.0.
    body->setDrag(car->absoluteSpeed() * kDragPerKmh);
}

void VEKO_SpeedLimiter::onTriggerExit(platform::Collider& other) {
    VEKO_CarController* car = other.getComponentInParent<VEKO_CarController>();
    platform::Rigidbody* body = car ? car->Rigid() : nullptr;
    if (!body) return;
    auto it = m_entryDrag.find(body);
    if (it == m_entryDrag.end()) return;
    body->setDrag(it->second);
    m_entryDrag.erase(it);
}

PLATFORM_REGISTER_COMPONENT(VEKO_SpeedLimiter, VEKO_GenericComponent) {
    t.field("defaultDrag", &VEKO_SpeedLimiter::defaultDrag);
}
