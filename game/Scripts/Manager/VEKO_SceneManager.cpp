/*
 * Keeps the scene's shared references: the player car, its camera and canvas, the list of cars,
 * the main camera and the terrain records. Spawn and destroy events fill and prune them, while
 * onFrame reports a change of player car and looks up the main camera again when the cached one no
 * longer fits. Two routines started in onStart collect the terrain data and probe whether
 * background tasks complete. Run-time choices are written into the settings that other code reads.
 * Transport moves a car at rest or with its speed left alone, then brings the physics world in
 * line with the new poses.
 */
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIManager.h"

#include "Camera/VEKO_Camera.h"

#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_RebindSaveLoad.h"
#include "Others/VEKO_TrailerController.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/time/TaskPool.h"
#include "platform/time/Time.h"

#include <algorithm>

using namespace platform;

namespace {

const char* const kMultithreadingWarning =
    "Multithreading is disabled on this platform, async can't be used with it. Regular methods will be used.";

// Passes poses changed by a transport on to the physics world of the object's scene; an object
// outside a scene is skipped.
void SyncPhysics(const Object& object) {
    if (Scene* scene = object.scene()) PhysicsWorld::of(*scene).syncTransforms();
}

} // namespace

// Reads one layer's weight at a cell, and gives 0 for a position or layer out of range. Weights
// are stored row by row with all layers of a cell side by side: for width 4 and 2 layers, y 1, x
// 2, layer 1 is index (1 * 4 + 2) * 2 + 1 = 13.
float VEKO_SceneManager::Terrains::SplatWeight(int y, int x, int layer) const {
    const int layers = static_cast<int>(mNumTextures);
    if (y < 0 || x < 0 || layer < 0 || y >= alphamapHeight || x >= alphamapWidth || layer >= layers) return 0.0f;
    const size_t index =
        (static_cast<size_t>(y) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(x)) * static_cast<size_t>(layers) +
        static_cast<size_t>(layer);
    // Guards against weight data that is shorter than the map size promises.
    return index < mSplatmapData.size() ? mSplatmapData[index] : 0.0f;
}

// ---- life cycle -------------------------------------------------------------

void VEKO_SceneManager::onCreate() {
    // The handlers capture this, so each subscription made here needs its unsubscribe in
    // onDestroy; an event raised later would otherwise call into a destroyed manager.
    VEKO_Events::OnVEKOSpawned.subscribe(this, [this](VEKO_CarController* car) { OnVEKOSpawned(car); });
    VEKO_Events::OnVEKOAISpawned.subscribe(this, [this](VEKO_CarController* car) { OnVEKOAISpawned(car); });
    VEKO_Events::OnVEKOCameraSpawned.subscribe(this, [this](VEKO_Camera* camera) { OnVEKOCameraSpawned(camera); });
    VEKO_Events::OnVEKOUISpawned.subscribe(this, [this](VEKO_UIManager* ui) { OnVEKOUISpawned(ui); });
    VEKO_Events::OnVEKODestroyed.subscribe(this, [this](VEKO_CarController* car) { OnVEKODestroyed(car); });
    // AI cars share the removal handler, since both kinds of car are kept in the same list.
    VEKO_Events::OnVEKOAIDestroyed.subscribe(this, [this](VEKO_CarController* car) { OnVEKODestroyed(car); });

    VEKO_Settings* settings = VEKOSettings();
    // Comes after the subscriptions, so cars and cameras are still tracked when there are no
    // settings.
    if (!settings) return;
    if (settings->useTelemetry) {
        if (const Object* telemetry = settings->VEKOTelemetry.get())
            instantiate(*telemetry, Vec3::zero(), Quat::identity());
        else
            Log::warning("useTelemetry is set but the settings have no VEKOTelemetry template");
    }
    // The time step and frame rate are global to the engine, so they are touched only when the
    // settings ask for an override.
    if (settings->overrideFixedTimeStep) Time::setFixedDeltaTime(settings->fixedTimeStep);
    if (settings->overrideFPS) Time::setTargetFrameRate(settings->maxFPS);
    // Counterpart of the save in onDisable, under the same setting.
    if (settings->autoSaveLoadInputRebind) VEKO_RebindSaveLoad::Load();
}

void VEKO_SceneManager::onStart() {
    startRoutine(GetAllTerrains());
    startRoutine(CheckMultithreading());
}

void VEKO_SceneManager::onFrame() {
    if (VEKO_CarController* player = activePlayerVehicle.get()) {
        // Raised once per change, including the first car. The last car is remembered while no
        // player is registered, so removing a car and registering the same one again raises
        // nothing.
        if (player != lastActivePlayerVehicle.get()) {
            VEKO_Events::Event_OnVehicleChanged();
            VEKO_Events::Event_OnVehicleChangedToVehicle(player);
        }
        // Updated after the events, so a handler that reads lastActivePlayerVehicle still finds
        // the previous car.
        lastActivePlayerVehicle = player;
    }

    // The engine's main camera: the active object tagged "MainCamera".
    const Object* camera = activeMainCamera.get();
    // The tag search runs only when the cached object is gone, inactive or no longer tagged. If it
    // finds nothing, the old reference is left in place.
    if (!camera || !camera->activeInHierarchy() || !camera->compareTag("MainCamera"))
        if (Object* found = Runtime::current().findWithTag("MainCamera")) activeMainCamera = found;
}

void VEKO_SceneManager::onDisable() {
    const VEKO_Settings* settings = VEKOSettings();
    if (settings && settings->autoSaveLoadInputRebind) VEKO_RebindSaveLoad::Save();
}

void VEKO_SceneManager::onDestroy() {
    VEKO_Events::OnVEKOSpawned.unsubscribe(this);
    VEKO_Events::OnVEKOAISpawned.unsubscribe(this);
    VEKO_Events::OnVEKOCameraSpawned.unsubscribe(this);
    VEKO_Events::OnVEKOUISpawned.unsubscribe(this);
    VEKO_Events::OnVEKODestroyed.unsubscribe(this);
    VEKO_Events::OnVEKOAIDestroyed.unsubscribe(this);
}

// ---- player car -------------------------------------------------------------

void VEKO_SceneManager::RegisterPlayer(VEKO_CarController* playerVehicle) {
    // Leaves control and engine as they are. Without a camera yet, the target is set later by
    // OnVEKOCameraSpawned.
    activePlayerVehicle = playerVehicle;
    if (VEKO_Camera* camera = activePlayerCamera.get()) camera->SetTarget(playerVehicle);
}

void VEKO_SceneManager::RegisterPlayer(VEKO_CarController* playerVehicle, bool isControllable) {
    activePlayerVehicle = playerVehicle;
    if (playerVehicle) playerVehicle->canControl = isControllable;
    if (VEKO_Camera* camera = activePlayerCamera.get()) camera->SetTarget(playerVehicle);
}

void VEKO_SceneManager::RegisterPlayer(VEKO_CarController* playerVehicle, bool isControllable, bool engineState) {
    activePlayerVehicle = playerVehicle;
    // The reference has already been cleared at this point; without a car there is no control or
    // engine to set.
    if (!playerVehicle) return;
    playerVehicle->canControl = isControllable;
    playerVehicle->SetEngine(engineState);
    if (VEKO_Camera* camera = activePlayerCamera.get()) camera->SetTarget(playerVehicle);
}

void VEKO_SceneManager::DeRegisterPlayer() {
    // Control is taken away before the reference is dropped, as the car cannot be reached through
    // it afterwards. The engine keeps its state.
    if (VEKO_CarController* player = activePlayerVehicle.get()) player->canControl = false;
    activePlayerVehicle = nullptr;
    if (VEKO_Camera* camera = activePlayerCamera.get()) camera->RemoveTarget();
}

// ---- run-time choices -------------------------------------------------------

void VEKO_SceneManager::SetBehavior(int behaviorIndex) {
    if (VEKO_Settings* settings = VEKOSettings()) {
        // Flag and index are both written before the event goes out, so listeners that read the
        // settings see the new choice.
        settings->overrideBehavior = true;
        settings->behaviorSelectedIndex = behaviorIndex;
    }
    VEKO_Events::Event_OnBehaviorChanged();
}

void VEKO_SceneManager::SetMobileController(MobileController mobileController) {
    if (VEKO_Settings* settings = VEKOSettings()) settings->mobileController = mobileController;
}

void VEKO_SceneManager::ChangeCamera() {
    if (VEKO_Camera* camera = activePlayerCamera.get()) camera->ChangeCamera();
}

// ---- events -----------------------------------------------------------------

void VEKO_SceneManager::ListVehicle(VEKO_CarController* car) {
    if (!car) return;
    // A car that reports its spawn more than once is still listed once.
    if (std::find(allVehicles.begin(), allVehicles.end(), car) == allVehicles.end()) allVehicles.emplace_back(car);
}

void VEKO_SceneManager::OnVEKOSpawned(VEKO_CarController* car) {
    ListVehicle(car);
    // With the flag set, each newly spawned car takes over as player, so the last one spawned
    // wins. AI cars never do, because their handler only lists them.
    if (registerLastVehicleAsPlayer && car) RegisterPlayer(car);
}

void VEKO_SceneManager::OnVEKOAISpawned(VEKO_CarController* car) { ListVehicle(car); }

void VEKO_SceneManager::OnVEKOCameraSpawned(VEKO_Camera* camera) {
    activePlayerCamera = camera;
    // Covers a camera that appears after the player car was registered; the opposite order is
    // handled in RegisterPlayer.
    if (camera && activePlayerVehicle.get()) camera->SetTarget(activePlayerVehicle.get());
}

void VEKO_SceneManager::OnVEKOUISpawned(VEKO_UIManager* ui) { activePlayerCanvas = ui; }

// Also sweeps out entries whose car no longer exists, not just the one reported.
void VEKO_SceneManager::OnVEKODestroyed(VEKO_CarController* car) {
    // The player car reference stays: readers test whether it still exists.
    allVehicles.erase(std::remove_if(allVehicles.begin(), allVehicles.end(),
                                     [car](const Ref<VEKO_CarController>& r) { return r.missing() || r.get() == car; }),
                      allVehicles.end());
}

// ---- multithreading probe ---------------------------------------------------

Routine VEKO_SceneManager::CheckMultithreading() {
    // Cleared first, so an earlier probe cannot count as success for this one.
    asyncAttempted = false;
    asyncReceived = false;
    const VEKO_Settings* settings = VEKOSettings();
    if (!settings || !settings->multithreading) {
        multithreadingSupported = false;
        co_return;
    }
    CheckAsync();

    // About one second of game time; nothing passes while time is paused.
    float timer = 1.0f;
    // Gives the task time to report back: at 0.02 s per frame the loop runs for about 50 frames.
    // An answer that arrives after the check below no longer changes the result.
    while (timer > 0.0f) {
        co_await NextFrame{};
        timer -= Time::deltaTime();
    }

    if (asyncAttempted && asyncReceived) {
        multithreadingSupported = true;
    } else {
        multithreadingSupported = false;
        Log::warning(kMultithreadingWarning);
    }
    co_await NextFrame{};
}

void VEKO_SceneManager::CheckAsync() {
    asyncAttempted = true;
    // The continuation runs on the main thread; the manager may be gone by then.
    Ref<VEKO_SceneManager> self(this);
    // The job itself is empty, since only its round trip through the pool matters. A cancelled
    // task does not count as an answer. Capturing the reference instead of this lets the
    // continuation notice that the manager is gone.
    TaskPool::shared().run([](const CancelToken&) {},
                           [self](bool cancelled) {
                               if (VEKO_SceneManager* manager = self.get(); manager && !cancelled)
                                   manager->asyncReceived = true;
                           });
}

// ---- terrain cache ----------------------------------------------------------

Routine VEKO_SceneManager::GetAllTerrains() {
    // Waits for a physics step before searching, so the terrains are not collected while onStart
    // is still running.
    co_await NextPhysicsStep{};
    allTerrains.clear();
    for (TerrainCollider* terrain : Runtime::current().findAllOfType<TerrainCollider>())
        if (terrain->isActiveAndEnabled()) allTerrains.emplace_back(terrain);
    co_await NextPhysicsStep{};

    // Without active terrains the routine ends here, leaving terrainsInitialized and any existing
    // records untouched.
    if (allTerrains.empty()) co_return;

    terrains.clear();
    for (size_t i = 0; i < allTerrains.size(); ++i) {
        // Read through the reference on each pass, because the waits in this loop give a terrain
        // time to be destroyed.
        const TerrainCollider* terrain = allTerrains[i].get();
        if (terrain && !terrain->hasData()) {
            Log::error("Terrain data of the " + terrain->object().name() + " is missing! Check the terrain data...");
            co_await NextFrame{};
        }
    }

    // Terrains without data get no record: there is nothing to read from them.
    for (const Ref<TerrainCollider>& ref : allTerrains) {
        TerrainCollider* terrain = ref.get();
        if (!terrain || !terrain->hasData()) continue;
        Terrains record;
        record.terrain = terrain;
        record.mTerrainData = terrain;
        // Holds the terrain's shared material and not its collider, whatever the field's name
        // suggests; the collider is in terrain and mTerrainData.
        record.terrainCollider = terrain->sharedMaterial();
        record.alphamapWidth = terrain->alphamapWidth;
        record.alphamapHeight = terrain->alphamapHeight;
        record.mSplatmapData = terrain->alphamaps;
        // The layer count follows from the data size: 1,048,576 weights on a 512 x 512 map make 4
        // layers. SplatWeight converts it back to an integer.
        record.mNumTextures = static_cast<float>(record.mSplatmapData.size()) /
                              static_cast<float>(record.alphamapWidth * record.alphamapHeight);
        terrains.push_back(std::move(record));
    }
    // Set only after all records are in the list, so code that waits for it does not meet a partly
    // filled one.
    terrainsInitialized = true;
}

// ---- transport --------------------------------------------------------------

void VEKO_SceneManager::TransportBody(VEKO_CarController& vehicle, const Vec3& position, const Quat& rotation) {
    if (Rigidbody* body = vehicle.Rigid()) {
        const RigidbodyInterpolation interpolation = body->interpolation();
        // Switched off for the jump, so the body is not drawn gliding from the old pose to the new
        // one; the saved mode is put back at the end.
        body->setInterpolation(RigidbodyInterpolation::None);
        body->setVelocity(Vec3::zero());
        body->setAngularVelocity(Vec3::zero());
        body->teleport(position, rotation);
        // Zeroed again after the teleport, so the body is at rest in its new place.
        body->setVelocity(Vec3::zero());
        body->setAngularVelocity(Vec3::zero());
        body->setInterpolation(interpolation);
    } else {
        vehicle.transform().setPositionAndRotation(position, rotation);
    }
    // Clears the drive torque left on the wheels, which could otherwise push the resting car away.
    for (const Ref<VEKO_WheelCollider>& wheel : vehicle.AllWheelColliders())
        if (VEKO_WheelCollider* module = wheel.get())
            if (WheelCollider* physicsWheel = module->WheelCollider()) physicsWheel->motorTorque = 0.0f;
}

void VEKO_SceneManager::Transport(const Vec3& position, const Quat& rotation) {
    // Without a player car this passes null, and the overload below returns at once.
    Transport(activePlayerVehicle.get(), position, rotation);
}

void VEKO_SceneManager::Transport(VEKO_CarController* vehicle, const Vec3& position, const Quat& rotation) {
    if (!vehicle) return;

    // The trailer keeps its place behind the car: its pose relative to the
    // car is taken before the car moves, in the car's own frame, so it
    // follows a change of heading too.
    VEKO_TrailerController* trailer = vehicle->ConnectedTrailer();
    Rigidbody* trailerBody = trailer ? trailer->getComponent<Rigidbody>() : nullptr;
    Vec3 localOffset;
    Quat relativeRotation;
    if (trailerBody) {
        const Object& car = vehicle->transform();
        const Object& hitched = trailer->transform();
        // Undoing the car's rotation makes the offset independent of its heading. A trailer 5
        // behind a car has the offset (0, 0, -5); if the car goes to (100, 0, 0) with a half turn
        // about y, the trailer lands at (100, 0, 5).
        localOffset = Quat::inverse(car.rotation()) * (hitched.position() - car.position());
        relativeRotation = Quat::inverse(car.rotation()) * hitched.rotation();
    }

    TransportBody(*vehicle, position, rotation);

    // A trailer without a Rigidbody has no stored pose and stays where it is.
    if (trailerBody) {
        const RigidbodyInterpolation interpolation = trailerBody->interpolation();
        trailerBody->setInterpolation(RigidbodyInterpolation::None);
        trailerBody->setVelocity(Vec3::zero());
        trailerBody->setAngularVelocity(Vec3::zero());
        trailerBody->teleport(position + rotation * localOffset, rotation * relativeRotation);
        trailerBody->setVelocity(Vec3::zero());
        trailerBody->setAngularVelocity(Vec3::zero());
        trailerBody->setInterpolation(interpolation);
    }
    // Done once, after both car and trailer have their new poses.
    SyncPhysics(vehicle->transform());
}

void VEKO_SceneManager::Transport(VEKO_CarController* vehicle, const Vec3& position, const Quat& rotation,
                                  bool resetVelocity) {
    if (!vehicle) return;
    if (resetVelocity) {
        TransportBody(*vehicle, position, rotation);
    } else if (Rigidbody* body = vehicle->Rigid()) {
        // Here speeds, interpolation and wheel torque are not reset, and a connected trailer is
        // not moved.
        body->teleport(position, rotation);
    } else {
        vehicle->transform().setPositionAndRotation(position, rotation);
    }
    SyncPhysics(vehicle->transform());
}

// Only these flags are registered; the car, camera and terrain references are filled at run time
// by the events and routines above.
PLATFORM_REGISTER_COMPONENT(VEKO_SceneManager, VEKO_GenericComponent) {
    t.field("registerLastVehicleAsPlayer", &VEKO_SceneManager::registerLastVehicleAsPlayer);
    t.field("disableUIWhenNoPlayerVehicle", &VEKO_SceneManager::disableUIWhenNoPlayerVehicle);
}
