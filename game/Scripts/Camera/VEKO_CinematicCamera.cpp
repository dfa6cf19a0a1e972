/*
 * Turns the rig each frame toward the car's yaw plus 180 degrees, then places it kLead metres back
 * along its own new forward, which ends up in front of the car. The car is reached through the
 * scene manager's active player camera, and without one the rig keeps its last pose. Position is
 * derived from the rotation just set, so the turn has to come first.
 */
#include "Camera/VEKO_CinematicCamera.h"

#include "Camera/VEKO_Camera.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

using namespace platform;

Object* VEKO_CinematicCamera::Pivot() {
    if (Object* p = pivot.get()) return p;
    // The search stops at the first match, because assigning pivot makes it no longer missing.
    for (size_t i = 0; i < object().childCount() && pivot.missing(); ++i)
        if (object().child(i)->name() == "Pivot") pivot = object().child(i);
    if (pivot.missing()) {
        Object* made = Runtime::current().createObject("Pivot");
        made->setParent(&object(), false);
        made->setLocalPosition(Vec3::zero());
        made->setLocalRotation(Quat::identity());
        pivot = made;
    }
    return pivot.get();
}

void VEKO_CinematicCamera::onStart() { Pivot(); }

void VEKO_CinematicCamera::onFrame() {
    VEKO_SceneManager* manager = VEKO_SceneManager::Existing();
    VEKO_Camera* camera = manager ? manager->activePlayerCamera.get() : nullptr;
    VEKO_CarController* car = camera ? camera->TargetCar() : nullptr;
    if (!car) return;
    Object& rig = object();
    const Vec3 own = rig.eulerAngles();
    // A car heading of 90 degrees gives a goal yaw of 270; pitch and roll stay the rig's own.
    const Quat facing = Quat::euler(own.x, car->transform().eulerAngles().y + 180.0f, own.z);
    rig.setRotation(Quat::slerp(rig.rotation(), facing, kTurnRate * Time::deltaTime()));
    targetPosition = car->transform().position() - (rig.rotation() * Vec3::forward()) * kLead;
    rig.setPosition(targetPosition);
}

PLATFORM_REGISTER_COMPONENT(VEKO_CinematicCamera, VEKO_GenericComponent) {
    t.field("pivot", &VEKO_CinematicCamera::pivot);
    t.field("targetFOV", &VEKO_CinematicCamera::targetFOV);
}
