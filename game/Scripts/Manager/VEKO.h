#pragma once
// The vehicle framework's public entry points for the rest of the game:
// thin, guarded calls into the scene manager, a car or one of its modules.
// SpawnVKO is the one place that creates a car from a template.

#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Recorder.h"

#include "platform/math/Math.h"

#include <string>

namespace platform {
class Object;
}

class VEKO_CarController;
struct BehaviorType;
enum class MobileController;

class VEKO {
public:
    VEKO() = delete;

    // Copies the car template at the pose, activates it and applies the
    // flags; the engine is running (or off) at once. None for a missing
    // template or one without a car on its root.
    static VEKO_CarController* SpawnVKO(const VEKO_CarController* vehiclePrefab, const platform::Vec3& position,
                                        const platform::Quat& rotation, bool registerAsPlayerVehicle,
                                        bool isControllable, bool isEngineRunning);
    // The same from a template's root object (the car-template lists hold these).
    static VEKO_CarController* SpawnVKO(const platform::Object* vehiclePrefab, const platform::Vec3& position,
                                        const platform::Quat& rotation, bool registerAsPlayerVehicle,
                                        bool isControllable, bool isEngineRunning);

    // ---- player car ------------------------------------------------------
    static void RegisterPlayerVehicle(VEKO_CarController* vehicle);
    static void RegisterPlayerVehicle(VEKO_CarController* vehicle, bool isControllable);
    static void RegisterPlayerVehicle(VEKO_CarController* vehicle, bool isControllable, bool engineState);
    static void DeRegisterPlayerVehicle();

    // ---- one car -----------------------------------------------------------
    static void SetControl(VEKO_CarController* vehicle, bool isControllable);
    static void SetExternalControl(VEKO_CarController* vehicle, bool isExternal);
    // Running at once (no start delay) or off.
    static void SetEngine(VEKO_CarController* vehicle, bool engineState);
    // true: Automatic, false: Manual.
    static void SetAutomaticGear(VEKO_CarController* vehicle, bool state);
    static void SetAutomaticGear(VEKO_CarController* vehicle, VEKO_Gearbox::TransmissionType transmissionType);
    // Recorder of the car's add-on registry: toggle recording, toggle replay
    // of its clip or of the given one, stop either. Nothing without a recorder.
    static void StartStopRecord(VEKO_CarController* vehicle);
    static void StartStopReplay(VEKO_CarController* vehicle);
    static void StartStopReplay(VEKO_CarController* vehicle, const VEKO_Recorder::RecordedClip& recordedClip);
    static void StopRecordReplay(VEKO_CarController* vehicle);
    // The scene's skid-mark manager (made when absent) cleans every strip, or
    // those of one ground material.
    static void CleanSkidmarks();
    static void CleanSkidmarks(int index);
    static void Repair(VEKO_CarController* carController);
    // The player's car, when there is one.
    static void Repair();

    // ---- settings choices ----------------------------------------------------
    static void SetMobileController(MobileController mobileController);
    static void SetBehavior(int behaviorIndex);
    // Warns and keeps the selection when no preset has that name.
    static void SetBehavior(const std::string& behaviorName);
    // Index in the loaded settings asset, letter case ignored; -1 when none.
    static int GetBehaviorIndexByName(const std::string& behaviorName);
    static BehaviorType* GetBehaviorByName(const std::string& behaviorName);

    // ---- camera and moving cars ---------------------------------------------
    static void ChangeCamera();
    static void Transport(const platform::Vec3& position, const platform::Quat& rotation);
    static void Transport(VEKO_CarController* vehicle, const platform::Vec3& position, const platform::Quat& rotation);
    static void Transport(VEKO_CarController* vehicle, const platform::Vec3& position, const platform::Quat& rotation,
                          bool resetVelocity);
};
