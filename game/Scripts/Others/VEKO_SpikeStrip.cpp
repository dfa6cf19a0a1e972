/*
 * As long as a car's collider stays in the trigger, each call tests the centres of all the car's
 * wheels against the strip's bounds, deflates those inside and sets the damage flags.
 */
#include "Others/VEKO_SpikeStrip.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/WheelCollider.h"

namespace {
// Where the tyre is: the physics wheel's centre, else the wheel object.
platform::Vec3 WheelCentre(VEKO_WheelCollider& wheel) {
    if (const platform::WheelCollider* physics = wheel.WheelCollider()) {
        platform::Vec3 position;
        platform::Quat rotation;
        physics->getWorldPose(position, rotation);
        return position;
    }
    return wheel.object().position();
}
} // namespace

void VEKO_SpikeStrip::onCreate() {
    col = object().getComponent<platform::Collider>();
    if (col) col->setTrigger(true);
}

void VEKO_SpikeStrip::onTriggerStay(platform::Collider& other) {
    if (!enabled() || !col) return;
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>();
    if (!car) return;
    const platform::Bounds bounds = col->bounds();
    for (const auto& ref : car->AllWheelColliders()) {
        VEKO_WheelCollider* wheel = ref.get();
        // The collider that touched the trigger says nothing about which wheel is over the strip,
        // so a car with just its front wheels on it keeps its rear tyres.
        if (!wheel || !bounds.contains(WheelCentre(*wheel))) continue;
        wheel->Deflate();
        if (VEKO_Damage* damage = car->Damage()) {
            // Deformation becomes wanted and not yet done, and the repair request is dropped with
            // it.
            damage->deformingNow = true;
            damage->deformed = false;
            damage->repairNow = false;
            damage->repaired = false;
        }
    }
}

PLATFORM_REGISTER_COMPONENT(VEKO_SpikeStrip, VEKO_GenericComponent) { t.field("col", &VEKO_SpikeStrip::col); }
