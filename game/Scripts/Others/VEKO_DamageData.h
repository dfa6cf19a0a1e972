#pragma once
// Stores a car's damage in the per-user store and puts it back: the damage
// module's DamageData record as JSON under saveName + "_DamageData".
//
// Record, members in this order: originalMeshData and damagedMeshData (per
// deformable mesh: {"meshVerts": [{"x","y","z"}...]}, the mesh's local frame,
// m), originalWheelData and damagedWheelData (per wheel of the car's full
// list: {"wheelPosition": {"x","y","z"}, "wheelRotation": {"x","y","z","w"}}),
// lightData (per lamp: broken). It is only meaningful for the car it came
// from: a record whose meshes, vertex counts or wheels do not match the car
// is refused with a log line and changes nothing.
//
// The background forms serialise and parse on a pool thread, over a copy
// of the module's data taken on the main thread; the store, the module and
// the logs are only touched on the main thread.

#include "Vehicle/VEKO_Damage.h"

#include "platform/data/JsonRecord.h"

#include <optional>
#include <string>

namespace platform {
PLATFORM_JSON_RECORD(Vec3, x, y, z)
PLATFORM_JSON_RECORD(Quat, x, y, z, w)
} // namespace platform

PLATFORM_JSON_RECORD(VEKO_Damage::OriginalMeshVerts, meshVerts)
PLATFORM_JSON_RECORD(VEKO_Damage::OriginalWheelPos, wheelPosition, wheelRotation)
PLATFORM_JSON_RECORD(VEKO_Damage::DamageData, originalMeshData, damagedMeshData, originalWheelData, damagedWheelData,
                     lightData)

class VEKO_CarController;

class VEKO_DamageData {
public:
    static void SaveDamageRaw(VEKO_CarController* car, const std::string& saveName);
    static void SaveDamage(VEKO_CarController* car, const std::string& saveName);
    static void LoadDamageRaw(VEKO_CarController* car, const std::string& saveName);
    static void LoadDamage(VEKO_CarController* car, const std::string& saveName);

    // The record's text, and the record read back (none for text that is not one).
    static std::string ToJson(const VEKO_Damage::DamageData& data);
    static std::optional<VEKO_Damage::DamageData> FromJson(const std::string& text);

private:
    // Installs a parsed record on the module when it fits the car; false (logged) when not.
    static bool Install(VEKO_Damage& damage, VEKO_Damage::DamageData& data);
};
