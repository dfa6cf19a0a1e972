/*
 * Each physics step passes the gathered car colliders to Touches, and the first solid contact goes
 * to Fail. Fail claims the level's end from ParkingManager, stops its clock, asks the
 * SingleplayerManager for the failed panel and leaves the rest to ParkingEndGame. The claim is
 * shared with the manager's own ends, so a crash cannot fail a level that is already over.
 */
#include "Levels/Parking/ParkingCollisionDetector.h"

#include "Levels/Parking/ParkingManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "SingleplayerManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Layers.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Bounds.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

void ParkingCollisionDetector::onStart() {
    parkingManager = platform::Runtime::current().findFirstOfType<ParkingManager>();
    FindCar();
    if (carController.get()) GatherColliders();
}

void ParkingCollisionDetector::FindCar() {
    if (const VEKO_SceneManager* scene = VEKO_SceneManager::Existing()) carController = scene->activePlayerVehicle;
}

void ParkingCollisionDetector::GatherColliders() {
    vehicleColliders.clear();
    VEKO_CarController* car = carController.get();
    if (!car) return;
    for (platform::Collider* c : car->object().getComponentsInChildren<platform::Collider>(false)) {
        if (c->isTrigger()) continue;
        // A vehicleLayer of 0 matches no collider, and the detector then never fires.
        if ((platform::Layers::maskOf(c->object().layer()) & vehicleLayer) == 0) continue;
        vehicleColliders.emplace_back(c);
    }
}

void ParkingCollisionDetector::onPhysicsStep() {
    if (levelFailed) return;
    const ParkingManager* manager = parkingManager.get();
    if (manager && manager->LevelEnded()) return;
    // The car may not exist yet at start, so the search repeats each step until it does. Colliders
    // kept from an earlier car are dropped and gathered anew below.
    if (!carController.get()) {
        FindCar();
        if (!carController.get()) return;
        vehicleColliders.clear();
    }
    if (vehicleColliders.empty()) {
        GatherColliders();
        if (vehicleColliders.empty()) return;
    }
    for (const auto& ref : vehicleColliders) {
        const platform::Collider* own = ref.get();
        if (!own || own->isTrigger()) continue;
        if (Touches(*own)) {
            Fail();
            return;
        }
    }
}

// The axis-aligned bounds only pick candidates; computePenetration decides on the real shapes. A 2
// m by 4 m box turned 45 degrees has bounds about 4.24 m wide, so the overlap alone would fail a
// player who is merely close to a wall.
bool ParkingCollisionDetector::Touches(const platform::Collider& own) const {
    const platform::Bounds box = own.bounds();
    for (const platform::Collider* other : platform::Physics::overlapBox(box.center, box.extents, platform::Quat::identity(),
                                                                   platform::Layers::kAllLayers,
                                                                   platform::TriggerInteraction::Ignore)) {
        if (other == &own || other->isTrigger()) continue;
        if (platform::Layers::maskOf(other->object().layer()) & vehicleLayer) continue;
        platform::Vec3 direction;
        float distance = 0.0f;
        if (platform::Physics::computePenetration(own, *other, direction, distance)) return true;
    }
    return false;
}

void ParkingCollisionDetector::Fail() {
    ParkingManager* manager = parkingManager.get();
    // Without a manager there is no end to claim: the failure goes ahead, and levelFailed alone
    // stops a repeat.
    if (manager && !manager->TryEnd()) return;
    levelFailed = true;
    if (manager) manager->StopTime();
    SingleplayerManager* controller = platform::Runtime::current().findFirstOfType<SingleplayerManager>();
    const bool shown = controller && controller->ShowLevelFailed();
    ParkingEndGame(carController.get(), shown);
}

PLATFORM_REGISTER_COMPONENT(ParkingCollisionDetector, VEKO_GenericComponent) {
    t.field("vehicleLayer", &ParkingCollisionDetector::vehicleLayer);
}
