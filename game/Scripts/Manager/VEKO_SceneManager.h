#pragma once
// The vehicle framework's scene singleton: the list of cars, the player's
// car (with its camera and HUD), the global physics step and frame rate,
// the input-rebind load and save, the terrain texture-weight cache for
// ground detection, and the once-per-scene multithreading probe.
//
// Runs before the cars (priority -50).

#include "Base/VEKO_Singleton.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/time/Routine.h"

#include <vector>

namespace platform {
class PhysicsMaterial;
class TerrainCollider;
} // namespace platform

class VEKO_CarController;
class VEKO_Camera;
class VEKO_UIManager;
enum class MobileController;

class VEKO_SceneManager : public VEKO_Singleton<VEKO_SceneManager> {
    PLATFORM_COMPONENT(VEKO_SceneManager)
public:
    // Texture weights of one terrain, cached for the wheels' ground test.
    struct Terrains {
        platform::Ref<platform::TerrainCollider> terrain;
        // Our terrain collider holds its own data; this is that collider.
        platform::Ref<platform::TerrainCollider> mTerrainData;
        platform::PhysicsMaterial* terrainCollider = nullptr; // the terrain collider's physics material
        int alphamapWidth = 0;                                // splat columns (along x)
        int alphamapHeight = 0;                               // splat rows (along z)
        std::vector<float> mSplatmapData;                     // [y][x][layer], flattened row-major
        float mNumTextures = 0.0f;                            // layers per cell

        // Weight of layer at row y, column x; 0 outside the map.
        float SplatWeight(int y, int x, int layer) const;
    };

    int executionPriority() const override { return -50; }

    // ---- player car ------------------------------------------------------
    void RegisterPlayer(VEKO_CarController* playerVehicle);
    void RegisterPlayer(VEKO_CarController* playerVehicle, bool isControllable);
    void RegisterPlayer(VEKO_CarController* playerVehicle, bool isControllable, bool engineState);
    void DeRegisterPlayer();

    // ---- run-time choices (the settings copy only) -----------------------
    void SetBehavior(int behaviorIndex);
    void SetMobileController(MobileController mobileController);
    void ChangeCamera();

    // ---- moving cars -------------------------------------------------------
    // The player's car with its trailer.
    void Transport(const platform::Vec3& position, const platform::Quat& rotation);
    // Any car with its trailer; velocities zeroed, wheel motor torques cleared.
    void Transport(VEKO_CarController* vehicle, const platform::Vec3& position, const platform::Quat& rotation);
    // Any car without its trailer; resetVelocity zeroes velocities and motor torques.
    void Transport(VEKO_CarController* vehicle, const platform::Vec3& position, const platform::Quat& rotation,
                   bool resetVelocity);

    platform::Ref<VEKO_CarController> activePlayerVehicle;
    platform::Ref<VEKO_Camera> activePlayerCamera;         // the player camera, once it exists
    platform::Ref<VEKO_UIManager> activePlayerCanvas;      // the HUD, once it exists
    platform::Ref<platform::Object> activeMainCamera;      // the object tagged "MainCamera"
    platform::Ref<VEKO_CarController> lastActivePlayerVehicle;
    bool registerLastVehicleAsPlayer = true;   // a spawned player car becomes the player's car
    bool disableUIWhenNoPlayerVehicle = false; // the HUD hides its controls without a player car

    // Background passes may be used; false until the first probe has ended.
    static inline bool multithreadingSupported = false;

    std::vector<platform::Ref<VEKO_CarController>> allVehicles; // player and AI cars
    std::vector<platform::Ref<platform::TerrainCollider>> allTerrains;
    std::vector<Terrains> terrains;
    bool terrainsInitialized = false;
    bool asyncAttempted = false;
    bool asyncReceived = false;

protected:
    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void OnVEKOSpawned(VEKO_CarController* car);
    void OnVEKOAISpawned(VEKO_CarController* car);
    void OnVEKOCameraSpawned(VEKO_Camera* camera);
    void OnVEKOUISpawned(VEKO_UIManager* ui);
    void OnVEKODestroyed(VEKO_CarController* car);
    void ListVehicle(VEKO_CarController* car);

    platform::Routine CheckMultithreading();
    void CheckAsync();
    platform::Routine GetAllTerrains();

    // Zeroed velocities, a physics move and cleared wheel motor torques.
    static void TransportBody(VEKO_CarController& vehicle, const platform::Vec3& position,
                              const platform::Quat& rotation);
};
