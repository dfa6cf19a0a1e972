#pragma once
// Collision damage of the car body: collisions dent the body meshes, push
// wheels out of place and tear them off, weaken and detach body parts and
// break lamps; a repair undoes all of it.
//
// Two steps: the collision entry computes the damage into plain copies of
// the vertex and wheel data (the damaged copies) and raises deformingNow;
// the next frame's step writes the copies into the meshes and wheel
// objects, inline or as a background pass (VEKO_SceneManager::
// multithreadingSupported). Both ways reach the same end state.
//
// Frames: a mesh's vertices are in its object's local frame (m); a wheel's
// position and rotation are its object's local pose (in its parent's frame).
// The contact point and push directions are taken into each mesh's and each
// wheel parent's frame, so rotated or scaled meshes dent the right way.
// Impulses: the scaled impulse is the contact pair's total impulse (N·s)
// divided by 7500, below minimumCollisionImpulse it is 0, capped at 10.
//
// Background passes: each pass works on its own copy of what it reads and
// hands its result back in its main-thread continuation. A pass's result is
// dropped when a newer pass has already written, when a repair started after
// it (for damage writes), when a collision came after it (for repairs), or
// when its cancellation source was cancelled (Reload, destruction); a
// destroyed module's continuation finds its handle empty and does nothing.

#include "Base/VEKO_Component.h"

#include "platform/math/Math.h"
#include "platform/time/TaskPool.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class MeshFilter;
class Mesh;
}
class VEKO_Octree;
class VEKO_DetachablePart;
class VEKO_Light;
class VEKO_WheelCollider;

class VEKO_Damage : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Damage)
public:
    VEKO_Damage();
    ~VEKO_Damage() override;

    // Vertex positions of one mesh, in its local frame (m).
    struct OriginalMeshVerts {
        std::vector<platform::Vec3> meshVerts;
    };
    // Local pose of one wheel's object.
    struct OriginalWheelPos {
        platform::Vec3 wheelPosition; // m, in the wheel object's parent frame
        platform::Quat wheelRotation;
    };
    // The stored record (see VEKO_DamageData).
    struct DamageData {
        std::vector<OriginalMeshVerts> originalMeshData;
        std::vector<OriginalMeshVerts> damagedMeshData;
        std::vector<OriginalWheelPos> originalWheelData;
        std::vector<OriginalWheelPos> damagedWheelData;
        std::vector<bool> lightData; // per lamp of `lights`: broken
        // Fills the record from the module's current state.
        void Initialize(VEKO_Damage& damage);
    };

    // ---- settings ------------------------------------------------------------
    std::string saveName;                          // record key prefix; empty: the car's clean name
    bool automaticInstallation = true;             // gather meshes, parts, lamps, wheels from the car
    bool processInactiveGameobjects = false;       // gather inactive descendants too
    uint32_t damageFilter = 0xFFFFFFFFu;           // layers whose collisions do damage
    bool meshDeformation = true;
    float maximumDamage = 0.75f;                   // m (local units) a vertex or wheel may move; <= 0: unlimited
    float deformationRadius = 0.75f;               // m around the contact
    float deformationMultiplier = 1.0f;
    float minimumCollisionImpulse = 0.5f;          // scaled impulse below which nothing happens
    float minimumVertDistanceForDamagedMesh = 0.002f; // m, repair tolerance
    bool recalculateNormals = false;
    bool recalculateBounds = false;
    bool wheelDamage = true;
    float wheelDamageRadius = 2.0f;                // m
    float wheelDamageMultiplier = 1.0f;
    bool wheelDetachment = true;
    bool lightDamage = true;
    float lightDamageRadius = 0.75f;               // m
    float lightDamageMultiplier = 1.0f;
    bool partDamage = true;
    float partDamageRadius = 1.0f;                 // m
    float partDamageMultiplier = 1.0f;

    // ---- gathered lists --------------------------------------------------------
    std::vector<platform::Ref<platform::MeshFilter>> meshFilters;
    std::vector<platform::Ref<VEKO_DetachablePart>> parts;
    std::vector<platform::Ref<VEKO_Light>> lights;
    std::vector<platform::Ref<VEKO_WheelCollider>> wheels;

    // ---- runtime state ---------------------------------------------------------
    std::vector<OriginalMeshVerts> originalMeshData; // per meshFilters entry: undamaged
    std::vector<OriginalMeshVerts> damagedMeshData;  // per meshFilters entry: where the vertices should be
    std::vector<OriginalWheelPos> originalWheelData; // per wheel of the car's full list: undamaged
    std::vector<OriginalWheelPos> damagedWheelData;
    std::vector<std::unique_ptr<VEKO_Octree>> octrees; // per meshFilters entry, built on first use
    std::optional<platform::Vec3> contactPoint;      // world (m), first contact of the last damaging hit
    std::unique_ptr<DamageData> damageData;          // reused by saves

    bool initialized = false;
    bool repairNow = false;   // request a full repair on the next frame
    bool repaired = true;     // the car is in its undamaged state
    bool deformingNow = false; // damaged copies wait to be written
    bool deformed = false;     // the last damage has been written

    std::optional<platform::CancelToken> cancellationTokenSource; // of the background passes

    // ---- operations ---------------------------------------------------------
    // Forwarded by the car at the start of every contact.
    void OnCollision(const platform::Collision& collision);
    // The collision entry for a given total impulse (N·s) and contact point (world m).
    void OnCollision(float totalImpulse, const platform::Vec3& point, int otherLayer);
    // Reset on enabling or disabling.
    void Reload();

    void Save();
    void Load();
    void Delete();

    // Vertex of the mesh nearest to a world point (linear scan, in the mesh's
    // frame; zero for a mesh without vertices). The second form scans on a
    // pool thread and hands the answer to done on the main thread.
    static platform::Vec3 NearestVertexRaw(const platform::Object& frame, const platform::Mesh& mesh,
                                           const platform::Vec3& worldPoint);
    static void NearestVertex(const platform::Object& frame, const platform::Mesh& mesh,
                              const platform::Vec3& worldPoint, std::function<void(platform::Vec3)> done);
    // The octree's nearest stored vertex for a mesh entry (local point); zero
    // with a warning when the entry has no octree.
    platform::Vec3 NearestOctreeVertex(int meshIndex, const platform::Vec3& localPoint);

    // The scaled impulse for a total impulse (N·s).
    float ScaledImpulse(float totalImpulse) const;

    // The per-frame step's passes (public for the record load and tests).
    void ApplyInline();
    void RepairInline();
    void ApplyBackground();
    void RepairBackground();
    // Takes the mesh and wheel data from the car as it is now.
    void TakeMeshData();
    void TakeWheelData();
    // The key of the stored record.
    std::string SaveKey();
    // The save name in use: saveName, else the car's clean name.
    std::string EffectiveSaveName();
    // True when the arrays fit the gathered meshes and the car's wheels (counts
    // and per-mesh vertex counts); logs what does not fit.
    bool DataFits(const std::vector<OriginalMeshVerts>& original, const std::vector<OriginalMeshVerts>& damaged,
                  const std::vector<OriginalWheelPos>& originalWheels,
                  const std::vector<OriginalWheelPos>& damagedWheels, const std::string& what);

protected:
    void OnStart() override;
    void onFrame() override;
    void onDestroy() override;

private:
    void Gather();
    void DamageMesh(const platform::Vec3& point, float impulse);
    void DamageWheels(const platform::Vec3& point, float impulse);
    void DamageParts(const platform::Vec3& point, float impulse);
    void DamageLights(const platform::Vec3& point, float impulse);
    void WriteMesh(size_t index, const std::vector<platform::Vec3>& vertices);
    void SetWheelPositions(const std::vector<OriginalWheelPos>& positions);
    void RepairWheelsPartsLights(bool& allRepaired);
    const platform::CancelToken& Token();
    void WarnSharedSaveName();

    // Pass ordering (see the top of the file).
    uint64_t m_passSeq = 0;
    uint64_t m_writtenSeq = 0;
    uint64_t m_minApplySeq = 0;
    uint64_t m_minRepairSeq = 0;
    std::optional<std::string> m_registeredName; // counted among the live cars' save names
};
