/*
 * Runs a roadside camera after the normal frame update: it measures the distance to the car,
 * derives the player camera's field of view from it, aims slightly ahead of the car and, once the
 * car is beyond maxDistance, picks a new spot by casting a ray along the car's heading. Both steps
 * get the car from TrackedCar, so nothing moves while canTrackNow is false.
 */
#include "Camera/VEKO_FixedCamera.h"

#include "Camera/VEKO_Camera.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/time/Time.h"

#include <algorithm>

using namespace platform;

namespace {
VEKO_Camera* playerCamera(VEKO_SceneManager* manager) {
    return manager ? manager->activePlayerCamera.get() : nullptr;
}
} // namespace

// A non-null result implies that the player camera exists, which is why onLateFrame uses the
// camera without checking it.
VEKO_CarController* VEKO_FixedCamera::TrackedCar() const {
    if (!canTrackNow) return nullptr;
    VEKO_Camera* camera = playerCamera(VEKO_SceneManager::Existing());
    return camera ? camera->TargetCar() : nullptr;
}

void VEKO_FixedCamera::onLateFrame() {
    VEKO_CarController* car = TrackedCar();
    if (!car) return;
    VEKO_Camera* camera = playerCamera(VEKO_SceneManager::Existing());
    Object& rig = object();
    const Vec3 carPosition = car->transform().position();
    distance = Vec3::distance(rig.position(), carPosition);

    const float base = distance > maxDistance / 10.0f ? maximumFOV : kNearFOV;
    // Zoom is complete at two thirds of maxDistance. With the default values, 25 m gives a reach
    // of 0.75 and a view of 60 - 40 * 0.75 = 30 degrees. A maxDistance of zero skips the division
    // and uses full zoom.
    const float reach = maxDistance > 0.0f ? math::clamp01(1.5f * distance / maxDistance) : 1.0f;
    camera->targetFieldOfView = base + (minimumFOV - base) * reach;

    const float speed = car->absoluteSpeed();
    targetPosition = carPosition + car->transform().forward() * (speed * 0.025f);
    rig.setPosition(rig.position() + rig.rotation() * (car->transform().forward() * (-speed / 50.0f) * Time::deltaTime()));
    const Vec3 look = targetPosition - rig.position();
    // A zero vector has no direction to look along, so the old rotation stays.
    if (look.sqrMagnitude() > 0.0f) rig.setRotation(Quat::lookRotation(look, Vec3::up()));

    if (distance > maxDistance) ChangePosition();
}

void VEKO_FixedCamera::ChangePosition() {
    VEKO_CarController* car = TrackedCar();
    if (!car) return;
    const Transform& carTransform = car->transform();
    const float angle = _random.range(-kMaxTurn, kMaxTurn);
    const Vec3 dir = Quat::angleAxis(angle, carTransform.up()) * carTransform.forward();
    const Vec3 carPosition = carTransform.position();
    Object& rig = object();

    std::vector<RaycastHit> hits = Physics::raycastAll(carPosition, dir, maxDistance, Layers::kDefaultRaycastMask,
                                                       TriggerInteraction::Collide);
    // The loop below accepts the first usable hit, so the nearest must come first.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    for (const RaycastHit& hit : hits) {
        if (!hit.collider || hit.collider->isTrigger()) continue;
        // The ray starts at the car's own position and may hit the car's colliders.
        if (hit.collider->object().isChildOf(car->object())) continue;
        rig.setPosition(hit.point);
        const Vec3 look = carPosition - rig.position();
        if (look.sqrMagnitude() > 0.0f) rig.setRotation(Quat::lookRotation(look, Vec3::up()));
        // The rig now faces the car, so moving forward takes it off the hit surface.
        rig.setPosition(rig.position() + rig.forward() * kHitStandOff);
        return;
    }
    // With nothing hit, the default reach is 0.9 * 50 = 45 m, short of the distance that triggers
    // another jump.
    rig.setPosition(carPosition + Vec3::up() * _random.range(2.5f, 7.5f) + dir * (kOpenRoadReach * maxDistance));
}

PLATFORM_REGISTER_COMPONENT(VEKO_FixedCamera, VEKO_GenericComponent) {
    t.field("maxDistance", &VEKO_FixedCamera::maxDistance);
    t.field("minimumFOV", &VEKO_FixedCamera::minimumFOV);
    t.field("maximumFOV", &VEKO_FixedCamera::maximumFOV);
}
