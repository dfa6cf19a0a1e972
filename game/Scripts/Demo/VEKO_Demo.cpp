/*
 * Puts the player's car into a driving scene and puts it back on request. onCreate turns the
 * stored car name into selectedVehicleIndex, then follows one of two paths: SpawnPhoton inside a
 * room, Spawn otherwise, each reading that index against its own template list. The respawn
 * operations act on the scene manager's active player vehicle, not on a pointer kept here, so they
 * move nothing until a car is registered there. Placement keeps just the heading of the source
 * rotation, so a tilted marker cannot tip the car.
 */
#include "Demo/VEKO_Demo.h"

#include "game/Addons/Online/VEKO_DemoVehicles_Photon.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "Camera/VEKO_Camera.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/RoomClient.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"

#include <cmath>

using namespace platform;

namespace {
// Corresponds to a distance of 1e-5 m, so a car has to stand practically on the origin to match.
constexpr float kAtOrigin = 1e-10f;       // m², squared distance counted as the origin
constexpr float kDegenerateRotation = 1e-6f; // quaternion length below which no heading is left
} // namespace

int VEKO_Demo::IndexOfVehicle(const std::string& name) {
    if (name.empty()) return 0;
    const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
    if (!list) return 0;
    for (size_t i = 0; i < list->vehicles.size(); ++i)
        if (const Object* prototype = list->vehicles[i].get(); prototype && prototype->name() == name)
            return static_cast<int>(i);
    return 0;
}

// Rotation (0.1, 0.7, 0, 0.7) has length 0.99 after x is dropped and becomes (0, 0.707, 0, 0.707),
// a clean quarter turn about y.
Quat VEKO_Demo::YawOnly(const Quat& rotation) {
    Quat q(0.0f, rotation.y, 0.0f, rotation.w);
    const float length = std::sqrt(q.y * q.y + q.w * q.w);
    // Written as a negated comparison so that a NaN length also ends in identity. A half turn
    // about x, (1, 0, 0, 0), has y and w both zero and lands here too.
    if (!(length > kDegenerateRotation)) return Quat::identity();
    return Quat(0.0f, q.y / length, 0.0f, q.w / length);
}

// With 4 points, actor 1 gets index 0, actor 4 gets 3 and actor 5 wraps to 0. The remainder keeps
// the sign of its left operand, so actor 0 gives -1, which is lifted to 3.
int VEKO_Demo::SpawnPointIndexForActor(int actorNumber, int count) {
    if (count <= 0) return -1;
    const int k = (actorNumber - 1) % count;
    return k < 0 ? k + count : k;
}

void VEKO_Demo::onCreate() {
    KeyValueStore& store = KeyValueStore::current();
    // Resolved before the path is chosen because both use it. SpawnPhoton applies the same index
    // to VEKO_DemoVehicles_Photon, so the two lists must keep their cars in the same order.
    selectedVehicleIndex = IndexOfVehicle(store.getString(selectedCarNameKey, ""));
    if (store.getInt("IsMultiplayer", 0) == 1) {
        VEKO_PhotonManager* online = VEKO_PhotonManager::Instance();
        if (online && online->Client().inRoom()) {
            SpawnPhoton();
            return;
        }
        Log::warning("Online play chosen but not in a room; the car is spawned offline");
    }
    // A point already set in the scene data wins over the tag search.
    if (spawnPointLocal.missing()) spawnPointLocal = Runtime::current().findWithTag("SpawnPoint");
    Spawn();
}

VEKO_CarController* VEKO_Demo::Spawn() {
    const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
    const Object* prototype = nullptr;
    // SelectVehicle stores whatever index it is given, so the range is checked here before use.
    if (list && selectedVehicleIndex >= 0 && static_cast<size_t>(selectedVehicleIndex) < list->vehicles.size())
        prototype = list->vehicles[static_cast<size_t>(selectedVehicleIndex)].get();
    if (!prototype) {
        Log::error("VEKO_Demo: no car template at index " + std::to_string(selectedVehicleIndex) +
                   " of VEKO_DemoVehicles; no car is spawned");
        return nullptr;
    }

    Vec3 position;
    Quat rotation = Quat::identity();
    VEKO_SceneManager* manager = VEKOSceneManager();
    // A player car that is already active hands its place and heading to the new one.
    if (VEKO_CarController* current = manager ? manager->activePlayerVehicle.get() : nullptr) {
        position = current->transform().position();
        rotation = current->transform().rotation();
    }
    // Reached with no active car, where position is still zero, and also with one standing at the
    // origin; in both cases the spawn point decides.
    if (position.sqrMagnitude() < kAtOrigin) {
        if (const Object* point = spawnPointLocal.get()) {
            position = point->position();
            rotation = point->rotation();
        } else {
            Log::warning("VEKO_Demo: the scene has no object tagged SpawnPoint; the car is spawned at the origin");
        }
    }

    VEKO_CarController* car = VEKO::SpawnVKO(prototype, position, YawOnly(rotation), true, true, true);
    if (!car) return nullptr;
    VEKO::RegisterPlayerVehicle(car);
    VEKO::SetControl(car, true);
    TargetCamera(car);
    return car;
}

VEKO_CarController* VEKO_Demo::SpawnPhoton() {
    VEKO_PhotonManager* online = VEKO_PhotonManager::Instance();
    if (!online || !online->Client().inRoom()) return nullptr;
    RoomClient& client = online->Client();
    const int actor = client.localActor();
    Log::info("SPAWN CALLED by: " + std::to_string(actor));
    const VEKO_DemoVehicles_Photon* list = VEKO_DemoVehicles_Photon::Instance();
    const Object* prototype = nullptr;
    if (list && selectedVehicleIndex >= 0 && static_cast<size_t>(selectedVehicleIndex) < list->vehicles.size())
        prototype = list->vehicles[static_cast<size_t>(selectedVehicleIndex)].get();
    if (!prototype) {
        Log::error("VEKO_Demo: no networked car template at index " + std::to_string(selectedVehicleIndex) +
                   "; no car is spawned");
        return nullptr;
    }
    Vec3 position;
    Quat rotation = Quat::identity();
    const Object* point = nullptr;
    // Actor numbers below 1 are kept out because SpawnPointIndexForActor would wrap them to a real
    // point.
    if (actor >= 1) {
        const int index = SpawnPointIndexForActor(actor, static_cast<int>(spawnPoints.size()));
        // The index is -1 for an empty list, and an entry may itself be null; both leave point
        // null and lead to the origin.
        if (index >= 0) point = spawnPoints[static_cast<size_t>(index)].get();
    }
    if (point) {
        position = point->position();
        rotation = point->rotation();
    } else {
        // Never loop over an empty list or index below it: the scene's origin.
        Log::warning("VEKO_Demo: no online spawn point for actor " + std::to_string(actor) +
                     "; the car is spawned at the origin");
    }
    return VEKO_PhotonManager::SpawnOwnCar(client, prototype, position, YawOnly(rotation));
}

void VEKO_Demo::TargetCamera(VEKO_CarController* car) {
    VEKO_SceneManager* manager = VEKOSceneManager();
    if (VEKO_Camera* camera = manager ? manager->activePlayerCamera.get() : nullptr) camera->SetTarget(car);
}

// Sets the physics body and the transform to the same pose, syncing after each, so the two agree
// when this returns. A point with angles (10, 90, 5) places the car at (0, 90, 0).
void VEKO_Demo::Reposition(VEKO_CarController& car, const Object& point) {
    const Vec3 position = point.position();
    const Quat rotation = Quat::euler(Vec3(0.0f, point.eulerAngles().y, 0.0f));
    Rigidbody* body = car.getComponent<Rigidbody>();
    if (!body) {
        car.transform().setPositionAndRotation(position, rotation);
        return;
    }
    body->setVelocity(Vec3());
    body->setAngularVelocity(Vec3());
    body->teleport(position, rotation);
    PhysicsWorld::active().syncTransforms();
    car.transform().setPositionAndRotation(position, rotation);
    PhysicsWorld::active().syncTransforms();
    // Cleared a second time so that the car starts at rest whatever the teleport and the syncs
    // left behind.
    body->setVelocity(Vec3());
    body->setAngularVelocity(Vec3());
}

void VEKO_Demo::RespawnLocal() {
    // Leaving a paused end panel: the game runs and is heard again.
    Time::setTimeScale(1.0f);
    AudioListener::setPaused(false);
    VEKO_SceneManager* manager = VEKOSceneManager();
    VEKO_CarController* car = manager ? manager->activePlayerVehicle.get() : nullptr;
    const Object* point = spawnPointLocal.get();
    // Time and sound are restored before this check, so the game resumes even when there is no car
    // or point to work with.
    if (!car || !point) return;
    Reposition(*car, *point);
    TargetCamera(car);
}

void VEKO_Demo::RespawnPhoton() {
    VEKO_SceneManager* manager = VEKOSceneManager();
    VEKO_CarController* car = manager ? manager->activePlayerVehicle.get() : nullptr;
    if (!car || spawnPoints.empty()) return;
    int actor = 1; // without a room every car here is the local player's
    if (NetworkedObject* networked = car->getComponent<NetworkedObject>(); networked && networked->view()) {
        // A car owned by another player is left alone.
        if (!networked->view()->isMine()) return;
        if (VEKO_PhotonManager* online = VEKO_PhotonManager::Instance()) actor = online->Client().localActor();
    }
    // Stops actor 0, which would otherwise wrap to the last point. From here the index is valid,
    // since spawnPoints is known to be non-empty.
    if (actor < 1) return;
    const int index = SpawnPointIndexForActor(actor, static_cast<int>(spawnPoints.size()));
    const Object* point = spawnPoints[static_cast<size_t>(index)].get();
    if (!point) return;
    Reposition(*car, *point);
}

void VEKO_Demo::RestartScene() {
    // Time scale and audio pause are global settings, so they are restored explicitly before the
    // reload.
    Time::setTimeScale(1.0f);
    AudioListener::setPaused(false);
    Scenes::load(Scenes::active().buildIndex());
}

void VEKO_Demo::Quit() { Runtime::current().quit(); }

PLATFORM_REGISTER_COMPONENT(VEKO_Demo, VEKO_GenericComponent) {
    t.field("selectedVehicleIndex", &VEKO_Demo::selectedVehicleIndex);
    t.field("selectedCarNameKey", &VEKO_Demo::selectedCarNameKey);
    t.field("spawnPoints", &VEKO_Demo::spawnPoints);
    t.field("spawnPointLocal", &VEKO_Demo::spawnPointLocal);
}
