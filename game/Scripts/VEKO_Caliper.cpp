/*
 * Keeps a caliper on its wheel by moving a pivot object instead of the caliper itself. Creation
 * builds the pivot under the physics collider and hangs the caliper on it; each late frame then
 * writes the pivot's position and turn, but only when they differ from what it already has.
 * Without a wheel or its collider no pivot is made, and the component disables itself.
 */
#include "VEKO_Caliper.h"

#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/WheelCollider.h"

platform::Quat VEKO_Caliper::PivotTurn(bool leftSide, float casterDegrees, float steerDegrees, float camberDegrees) {
    const float side = leftSide ? -1.0f : 1.0f;
    // Caster and camber change sign with the side, steering does not: caster 5, steer 20 and
    // camber -2 on the left give Euler angles (-5, 20, 2).
    return platform::Quat::euler(side * casterDegrees, steerDegrees, side * camberDegrees);
}

void VEKO_Caliper::onCreate() {
    VEKO_WheelCollider* wheel = wheelCollider.get();
    platform::WheelCollider* physics = wheel ? wheel->WheelCollider() : nullptr;
    if (!wheel || !physics) {
        platform::Log::error("WheelCollider is not selected for this caliper named " + object().name());
        setEnabled(false);
        return;
    }
    platform::Object* pivot = platform::Runtime::current().createObject("Pivot_" + object().name());
    pivot->setParent(&physics->object(), false);
    pivot->setLocalPosition({});
    pivot->setLocalRotation(platform::Quat::identity());
    // The pivot sits at the collider's origin, so the caliper is attached with its world pose
    // kept; otherwise its authored offset from the hub would be lost.
    object().setParent(pivot, true);
    newPivot = pivot;
    defLocalRotation = pivot->localRotation();
}

void VEKO_Caliper::onLateFrame() {
    VEKO_WheelCollider* wheel = wheelCollider.get();
    platform::Object* pivot = newPivot.get();
    platform::WheelCollider* physics = wheel ? wheel->WheelCollider() : nullptr;
    const platform::Object* model = wheel ? wheel->wheelModel.get() : nullptr;
    if (!pivot || !physics || !model) return;
    const bool left = wheel->object().localPosition().x < 0.0f;
    // At the wheel model, raised by half the travel, in one write.
    const platform::Object* parent = pivot->parent();
    const platform::Vec3 at = parent ? parent->inverseTransformPoint(model->position()) : model->position();
    // Written only when they change: each write marks the caliper moved.
    const platform::Vec3 local = at + platform::Vec3::up() * (physics->suspensionDistance * 0.5f);
    if (pivot->localPosition() != local) pivot->setLocalPosition(local);
    const platform::Vec3 angles(wheel->caster, physics->steerAngle, wheel->camber);
    // The angles start as NaN, which equals no number, so the first frame counts as changed.
    // Comparing the rotation too catches a pivot turned by other code.
    if (angles != m_turnAngles || left != m_turnLeft || pivot->localRotation() != m_turn) {
        m_turnAngles = angles;
        m_turnLeft = left;
        pivot->setLocalRotation(defLocalRotation * PivotTurn(left, angles.x, angles.y, angles.z));
        // Read back rather than kept from the product above, so that rounding in the stored
        // rotation cannot look like a change on the next frame.
        m_turn = pivot->localRotation();
    }
}

PLATFORM_REGISTER_COMPONENT(VEKO_Caliper, VEKO_GenericComponent) {
    t.field("wheelCollider", &VEKO_Caliper::wheelCollider);
}
