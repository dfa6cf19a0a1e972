/*
 * Turns collisions into dents, shifted wheels and hits on parts and lights, and undoes them on
 * repair. OnStart records the undamaged shape; OnCollision then edits the damaged copies of
 * vertices and wheel positions and raises request flags, while parts and lights take their hit at
 * once. onFrame picks up the flags and writes the copies to the real meshes and wheels, either
 * inline or after a pool task. Every pass takes a number from m_passSeq, and a finished background
 * pass is dropped when a newer write, repair or hit has made it stale.
 */
#include "Vehicle/VEKO_Damage.h"

#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_DamageData.h"
#include "Others/VEKO_DetachablePart.h"
#include "Others/VEKO_Octree.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_WheelBlur.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/KeyValueStore.h"

#include <algorithm>
#include <unordered_map>

using platform::Vec3;

namespace {

constexpr float kImpulseScale = 7500.0f; // N·s per unit of scaled impulse
constexpr float kMaxScaledImpulse = 10.0f;
constexpr float kTinyLength = 0.00001f;  // m; shorter offsets give no direction
constexpr float kWheelPushScale = 30.0f;  // scaled impulse per m of wheel push

// A zero result makes the push built from it zero as well, so a hit right at the origin moves
// nothing instead of dividing by a tiny length.
Vec3 DirectionOrZero(const Vec3& v) { return v.magnitude() <= kTinyLength ? Vec3() : v.normalized(); }

// Live cars by save name, to warn when two share one record.
std::unordered_map<std::string, int>& SaveNamesInUse() {
    // One map for all cars, built on first use. It has no lock, so it must not be touched from the
    // pool tasks.
    static std::unordered_map<std::string, int> names;
    return names;
}

// A pass's copy of one mesh: where it sits in meshFilters and its vertices.
struct MeshJob {
    size_t index = 0;
    std::vector<Vec3> current; // the mesh's vertices when the pass started
    std::vector<Vec3> target;  // where they should go
};

// Shared by a pool task, which fills it, and the completion step, which reads it. It holds copies
// only, so the task needs nothing from the component.
struct PassWork {
    std::vector<MeshJob> meshes;
    float tolerance = 0.0f;
    bool repaired = true; // repair passes: every vertex reached its place
};

// Moves every vertex fully to its target (a blend with factor 1); a repair
// also checks the tolerance. Runs on a pool thread over the pass's own copies.
void RunMeshJobs(PassWork& work, const platform::CancelToken* token, bool isRepair) {
    for (MeshJob& job : work.meshes) {
        // A job whose two lists differ in length is skipped and keeps its current vertices.
        if (job.current.size() != job.target.size()) continue;
        for (size_t v = 0; v < job.current.size(); ++v) {
            // Looks at the token once per 1024 vertices to keep the loop cheap. Stopping midway
            // leaves a half-moved copy, which is harmless because the completion step discards
            // cancelled passes.
            if (token && (v & 1023u) == 0 && token->cancelled()) return;
            job.current[v] = job.target[v];
            if (isRepair && Vec3::distance(job.current[v], job.target[v]) >= work.tolerance) work.repaired = false;
        }
    }
}

// The nearest of the vertices to a point, the first of equally near ones; zero for none.
Vec3 ScanNearest(const std::vector<Vec3>& verts, const Vec3& point) {
    if (verts.empty()) return Vec3();
    Vec3 best = verts.front();
    float bestSq = (best - point).sqrMagnitude();
    for (const Vec3& v : verts) {
        const float sq = (v - point).sqrMagnitude();
        if (sq < bestSq) {
            bestSq = sq;
            best = v;
        }
    }
    return best;
}

} // namespace

VEKO_Damage::VEKO_Damage() { cancellationTokenSource.emplace(); }

// Defined here, where VEKO_Octree is a complete type, because destroying the owning pointers in
// octrees requires one.
VEKO_Damage::~VEKO_Damage() = default;

// ---- life cycle -----------------------------------------------------------------

void VEKO_Damage::OnStart() {
    VEKO_Component::OnStart();
    // A second start must not take the data again: the dented shape would then become the repair
    // target.
    if (initialized) return;
    VEKO_CarController* car = CarController();
    // Without a car, initialized stays false, and passes, Save and Load then do nothing.
    if (!car) return;
    // Has to be settled before the name is registered on the next line.
    if (saveName.empty()) saveName = VEKO_Customizer::CleanName(car->object().name());
    WarnSharedSaveName();
    // Gathering comes before the data is taken because the recorded arrays are sized by
    // meshFilters. With automaticInstallation off, the lists already set on the component are
    // used.
    if (automaticInstallation) Gather();
    TakeMeshData();
    TakeWheelData();
    initialized = true;
}

void VEKO_Damage::WarnSharedSaveName() {
    if (m_registeredName) return;
    // Remembers the name as registered, so onDestroy releases the same entry even if saveName has
    // changed since.
    m_registeredName = saveName;
    // A new name starts at 0, so the first car makes it 1 and the second makes it 2, which
    // triggers the warning.
    int& users = SaveNamesInUse()[saveName];
    ++users;
    if (users > 1) {
        platform::Log::warning("VEKO_Damage: " + std::to_string(users) + " cars share the damage record '" +
                               saveName + "_DamageData'; give each its own saveName.");
    }
}

void VEKO_Damage::onDestroy() {
    // Reload may have dropped the source, so one is made here for the cancel below. Passes still
    // running then see the cancel and write nothing to the car being destroyed.
    if (!cancellationTokenSource) cancellationTokenSource.emplace();
    cancellationTokenSource->cancel();
    if (m_registeredName) {
        auto& names = SaveNamesInUse();
        auto it = names.find(*m_registeredName);
        // The last car with this name removes the entry, so a later car starts counting from 0
        // again.
        if (it != names.end() && --it->second <= 0) names.erase(it);
    }
}

// Withdraws pending requests and cancels running passes. The recorded arrays are left alone, so
// existing damage is not forgotten.
void VEKO_Damage::Reload() {
    repairNow = false;
    repaired = true;
    deformingNow = false;
    deformed = false;
    // Cancel before dropping the source, or passes already under way would finish and write their
    // results.
    if (cancellationTokenSource) cancellationTokenSource->cancel();
    cancellationTokenSource.reset();
    contactPoint.reset();
}

const platform::CancelToken& VEKO_Damage::Token() {
    // Makes a new source after Reload has dropped the old one, so passes begun later do not start
    // out cancelled.
    if (!cancellationTokenSource) cancellationTokenSource.emplace();
    return *cancellationTokenSource;
}

// ---- gathering ---------------------------------------------------------------------

void VEKO_Damage::Gather() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    platform::Object& root = car->object();
    const auto& allWheels = car->AllWheelColliders();

    // The order built here is the index used by the original data, the damaged data and the
    // octrees; after gathering again, TakeMeshData must run before those arrays are used.
    meshFilters.clear();
    for (platform::MeshFilter* filter : root.getComponentsInChildren<platform::MeshFilter>(processInactiveGameobjects)) {
        platform::Object& owner = filter->object();
        // A mesh without a renderer is not drawn, so it is not worth denting.
        if (!owner.getComponent<platform::MeshRenderer>()) continue;
        const bool duplicate = std::any_of(meshFilters.begin(), meshFilters.end(),
                                           [&](const auto& f) { return f.get() == filter; });
        if (duplicate) continue;
        // Meshes under a wheel model are left out: wheel damage shifts the whole wheel instead of
        // bending it.
        const bool onWheel = std::any_of(allWheels.begin(), allWheels.end(), [&](const auto& wheel) {
            const platform::Object* model = wheel ? wheel->wheelModel.get() : nullptr;
            return model && owner.isChildOf(*model);
        });
        if (onWheel) continue;
        // The wheel-blur discs follow the wheels, not the body.
        const VEKO_OtherAddons* addons = car->OtherAddonsManager();
        const VEKO_WheelBlur* blur = addons ? addons->_wheelBlur.get() : nullptr;
        if (blur && owner.isChildOf(blur->object())) continue;
        const platform::Mesh* mesh = filter->sharedMesh();
        // The vertices of a non-readable mesh cannot be fetched, so there would be nothing to
        // record or dent.
        if (mesh && !mesh->isReadable()) {
            platform::Log::warning("Skipping non-readable mesh '" + owner.name() +
                                   "' for damage deformation. Enable 'Read/Write' in the mesh Import Settings to "
                                   "include this mesh.");
            continue;
        }
        meshFilters.emplace_back(filter);
    }
    parts.clear();
    for (VEKO_DetachablePart* part : root.getComponentsInChildren<VEKO_DetachablePart>(processInactiveGameobjects))
        parts.emplace_back(part);
    lights.clear();
    for (VEKO_Light* light : root.getComponentsInChildren<VEKO_Light>(processInactiveGameobjects)) lights.emplace_back(light);
    wheels.clear();
    for (VEKO_WheelCollider* wheel : root.getComponentsInChildren<VEKO_WheelCollider>(processInactiveGameobjects))
        wheels.emplace_back(wheel);
}

void VEKO_Damage::TakeMeshData() {
    // A filter without a mesh keeps an empty entry in each array, so index i means meshFilters[i]
    // throughout.
    originalMeshData.assign(meshFilters.size(), {});
    damagedMeshData.assign(meshFilters.size(), {});
    // Old trees describe earlier vertices. The empty slots are filled by DamageMesh when a hit
    // first needs them.
    octrees.clear();
    octrees.resize(meshFilters.size());
    for (size_t i = 0; i < meshFilters.size(); ++i) {
        platform::MeshFilter* filter = meshFilters[i].get();
        platform::Mesh* mesh = filter ? filter->mesh() : nullptr; // the car's own copy, so dents stay on this car
        if (!mesh) continue;
        // Tells the renderer to expect frequent vertex updates, since each apply or repair pass
        // rewrites the mesh.
        mesh->markDynamic();
        // Both copies start equal: hits change the damaged one, while the original stays as the
        // repair target and the base for the damage limit.
        originalMeshData[i].meshVerts = mesh->vertices();
        damagedMeshData[i].meshVerts = mesh->vertices();
    }
}

void VEKO_Damage::TakeWheelData() {
    originalWheelData.clear();
    damagedWheelData.clear();
    VEKO_CarController* car = CarController();
    if (!car) return;
    for (const auto& wheel : car->AllWheelColliders()) {
        // A missing wheel still gets a default entry, so the indices keep matching the car's wheel
        // list.
        OriginalWheelPos pos;
        if (wheel) {
            // Stored relative to the parent, so driving the car around does not alter the recorded
            // place.
            pos.wheelPosition = wheel->object().localPosition();
            pos.wheelRotation = wheel->object().localRotation();
        }
        originalWheelData.push_back(pos);
        damagedWheelData.push_back(pos);
    }
}

bool VEKO_Damage::DataFits(const std::vector<OriginalMeshVerts>& original, const std::vector<OriginalMeshVerts>& damaged,
                           const std::vector<OriginalWheelPos>& originalWheels,
                           const std::vector<OriginalWheelPos>& damagedWheels, const std::string& what) {
    // Without a car, this component's own object supplies the name for the log.
    const std::string carName = CarController() ? CarController()->object().name() : object().name();
    auto refuse = [&](const std::string& why) {
        platform::Log::error("VEKO_Damage: " + what + " does not fit the vehicle named " + carName + ": " + why);
        return false;
    };
    // Other methods index these arrays side by side, so the counts must agree exactly: with three
    // mesh filters, both lists need three entries. The first mismatch is logged and ends the
    // check.
    if (original.size() != meshFilters.size() || damaged.size() != meshFilters.size())
        return refuse(std::to_string(original.size()) + " and " + std::to_string(damaged.size()) + " meshes for " +
                      std::to_string(meshFilters.size()));
    for (size_t i = 0; i < meshFilters.size(); ++i) {
        const platform::MeshFilter* filter = meshFilters[i].get();
        const platform::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
        // A missing mesh counts as 0 vertices, which matches the empty entry TakeMeshData leaves
        // for it.
        const size_t count = mesh ? static_cast<size_t>(mesh->vertexCount()) : 0;
        if (original[i].meshVerts.size() != count || damaged[i].meshVerts.size() != count)
            return refuse("mesh " + std::to_string(i) + " has " + std::to_string(count) + " vertices");
    }
    const size_t wheelCount = CarController() ? CarController()->AllWheelColliders().size() : 0;
    if (originalWheels.size() != wheelCount || damagedWheels.size() != wheelCount)
        return refuse(std::to_string(originalWheels.size()) + " wheels for " + std::to_string(wheelCount));
    return true;
}

// ---- collision entry --------------------------------------------------------------

float VEKO_Damage::ScaledImpulse(float totalImpulse) const {
    // 15000 N·s gives 2, and 100000 N·s gives about 13.3, which is capped at 10.
    // minimumCollisionImpulse is compared after the division, so it is in scaled units, not N·s.
    float impulse = std::abs(totalImpulse) / kImpulseScale;
    if (impulse < minimumCollisionImpulse) impulse = 0.0f;
    return std::min(impulse, kMaxScaledImpulse);
}

void VEKO_Damage::OnCollision(const platform::Collision& collision) {
    // The hit point is taken from the first contact, so a collision without contacts cannot be
    // placed.
    if (collision.contacts.empty()) return;
    // A collision without an object counts as layer 0, and bit 0 of damageFilter decides about it.
    const int layer = collision.object ? collision.object->layer() : 0;
    OnCollision(collision.impulse.magnitude(), collision.contacts.front().point, layer);
}

void VEKO_Damage::OnCollision(float totalImpulse, const Vec3& point, int otherLayer) {
    if (!isActiveAndEnabled()) return;
    // The range is tested first because shifting a 32-bit value by 32 or more is undefined. Layer
    // 3 tests the bit with value 8.
    if (otherLayer < 0 || otherLayer > 31 || (damageFilter & (1u << otherLayer)) == 0) return;
    const float impulse = ScaledImpulse(totalImpulse);
    if (impulse <= 0.0f) return;

    // A new hit withdraws a waiting repair and requests an apply pass. deformed has to go back to
    // false, or onFrame would take this hit as already written.
    repairNow = false;
    repaired = false;
    deformingNow = true;
    deformed = false;
    contactPoint = point;
    // A repair already under way would wipe this hit: it loses.
    m_minRepairSeq = m_passSeq + 1;

    VEKO_CarController* car = CarController();
    // The flags are already set at this point; the apply passes check for the car and initialized
    // themselves.
    if (!car || !initialized) return;
    // Mesh and wheel damage only change the stored copies, which a later pass writes out. Parts
    // and lights are told of the hit directly.
    if (meshDeformation && !meshFilters.empty()) DamageMesh(point, impulse);
    if (wheelDamage && !car->AllWheelColliders().empty()) DamageWheels(point, impulse);
    if (partDamage && !parts.empty()) DamageParts(point, impulse);
    const VEKO_Lights* lamps = car->Lights();
    if (lightDamage && lamps && !lamps->lights.empty()) DamageLights(point, impulse);
}

void VEKO_Damage::DamageMesh(const Vec3& point, float impulse) {
    if (originalMeshData.empty()) TakeMeshData();
    platform::Object& carObject = CarController()->object();
    // Points from the car's origin towards the hit, in the car's frame. Turning it back to world
    // space gives one shared direction for all meshes, however each is rotated.
    const Vec3 carDirection = DirectionOrZero(carObject.inverseTransformPoint(point));
    const Vec3 worldDirection = carObject.transformDirection(carDirection);
    const float radius = deformationRadius;
    // Largest shift, reached by a vertex right at the hit point: impulse 2 with multiplier 1 gives
    // 0.2.
    const float step = impulse * (deformationMultiplier / 10.0f);

    for (size_t i = 0; i < meshFilters.size() && i < damagedMeshData.size(); ++i) {
        platform::MeshFilter* filter = meshFilters[i].get();
        const platform::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
        if (!mesh || !filter->object().activeInHierarchy()) continue;
        // Built on the first hit while this mesh is active, which spares meshes that are never
        // damaged the cost.
        if (!octrees[i]) {
            octrees[i] = std::make_unique<VEKO_Octree>(filter);
            for (const Vec3& v : mesh->vertices()) octrees[i]->Insert(v);
        }
        const platform::Object& frame = filter->object();
        // From here on the work is in the mesh's own space, so the radius and the shift are
        // measured in its local units.
        const Vec3 q = frame.inverseTransformPoint(point);
        const Vec3 nearest = octrees[i]->FindNearestVertex(q);
        std::vector<Vec3>& verts = damagedMeshData[i].meshVerts;
        // If even the nearest vertex in the tree is out of reach, the loop over all vertices is
        // skipped.
        if (Vec3::distance(nearest, q) > radius || verts.empty()) continue;
        // The car-frame push direction, seen from this mesh.
        const Vec3 d = DirectionOrZero(frame.inverseTransformVector(worldDirection));
        const std::vector<Vec3>& original = originalMeshData[i].meshVerts;
        for (size_t v = 0; v < verts.size(); ++v) {
            const float dist = Vec3::distance(q, verts[v]);
            if (dist > radius) continue;
            // The shift fades linearly with distance: with step 0.2, a vertex at half the radius
            // moves 0.1 and one on the rim does not move.
            const float f = std::clamp(dist / radius, 0.0f, 1.0f);
            // The direction points outwards to the hit, so subtracting pushes the vertex inwards.
            verts[v] -= d * ((1.0f - f) * step);
            // The limit is on the total offset from the original shape, so repeated hits cannot
            // add up beyond it. With a limit of 0.5, a vertex 0.6 away is pulled back to 0.5 in
            // the same direction. Zero or less means no limit.
            if (maximumDamage > 0.0f && v < original.size()) {
                const Vec3 offset = verts[v] - original[v];
                if (offset.magnitude() > maximumDamage) verts[v] = original[v] + offset.normalized() * maximumDamage;
            }
        }
    }
}

void VEKO_Damage::DamageWheels(const Vec3& point, float impulse) {
    if (originalWheelData.empty()) TakeWheelData();
    VEKO_CarController* car = CarController();
    const auto& allWheels = car->AllWheelColliders();
    // World direction from the car to the hit; wheels are pushed against it.
    const Vec3 w = DirectionOrZero(point - car->object().position());
    const float radiusSq = wheelDamageRadius * wheelDamageRadius;

    for (const auto& ref : wheels) {
        VEKO_WheelCollider* wheel = ref.get();
        if (!wheel || !wheel->object().activeInHierarchy()) continue;
        // The stored arrays follow the car's wheel order, whatever order `wheels` has.
        const auto at = std::find_if(allWheels.begin(), allWheels.end(), [&](const auto& r) { return r.get() == wheel; });
        if (at == allWheels.end()) continue;
        const size_t i = static_cast<size_t>(at - allWheels.begin());
        if (i >= damagedWheelData.size() || i >= originalWheelData.size()) continue;
        platform::WheelCollider* physics = wheel->WheelCollider();
        if (!physics) continue;
        // Moved in world units against W, through the wheel object's own parent frame.
        platform::Object& wheelObject = wheel->object();
        const platform::Object* parent = wheelObject.parent();
        const Vec3 worldNow = parent ? parent->transformPoint(damagedWheelData[i].wheelPosition)
                                     : damagedWheelData[i].wheelPosition;
        // The wheel's bounds where its damage has put it, written yet or not, so
        // inline and background passes push alike.
        platform::Bounds bounds = physics->bounds();
        bounds.center += worldNow - wheelObject.position();
        const Vec3 c = bounds.closestPoint(point);
        const float sq = (c - point).sqrMagnitude();
        // A wheel exactly at the radius is not touched.
        if (sq >= radiusSq) continue;
        // With multiplier 1 and impulse 3, the push is 0.1 m when the hit touches the bounds and
        // falls towards 0.05 m near the radius.
        const float m = (wheelDamageMultiplier * impulse / kWheelPushScale) * (1.0f - 0.5f * std::min(1.0f, sq / radiusSq));
        const Vec3 worldNew = worldNow - w * m;
        const Vec3 localNew = parent ? parent->inverseTransformPoint(worldNew) : worldNew;
        // Here maximumDamage is a threshold for losing the wheel, not a clamp: the position beyond
        // it is still stored. At 0 or less no wheel detaches.
        if (maximumDamage > 0.0f && Vec3::distance(localNew, originalWheelData[i].wheelPosition) > maximumDamage &&
            wheelDetachment && wheelObject.activeInHierarchy() && wheel->isActiveAndEnabled()) {
            wheel->DetachWheel();
        }
        // Only recorded here; SetWheelPositions moves the wheel object when the pass is written.
        damagedWheelData[i].wheelPosition = localNew;
    }
}

void VEKO_Damage::DamageParts(const Vec3& point, float impulse) {
    const float radiusSq = partDamageRadius * partDamageRadius;
    for (const auto& ref : parts) {
        VEKO_DetachablePart* part = ref.get();
        if (!part || !part->object().activeInHierarchy()) continue;
        const platform::Collider* first = part->FirstCollider();
        // A part with a collider is measured from its nearest bounds point, so a long panel reacts
        // to a hit at its end. Without one, the distance is taken to the object's position.
        if (first) {
            const Vec3 c = first->closestPointOnBounds(point);
            const float sq = (c - point).sqrMagnitude();
            if (sq <= radiusSq)
                part->OnCollision(partDamageMultiplier * impulse * (1.0f - 0.5f * std::min(1.0f, sq / radiusSq)));
        } else if ((point - part->object().position()).sqrMagnitude() < radiusSq) {
            part->OnCollision(impulse);
        }
    }
}

void VEKO_Damage::DamageLights(const Vec3& point, float impulse) {
    const float radiusSq = lightDamageRadius * lightDamageRadius;
    for (const auto& ref : lights) {
        VEKO_Light* light = ref.get();
        if (!light || !light->object().activeInHierarchy()) continue;
        const float sq = (light->object().position() - point).sqrMagnitude();
        // The loss grows with the squared distance: at half the radius the light still gets 1 -
        // 0.5 * 0.25 = 0.875 of the scaled impulse.
        if (sq < radiusSq)
            light->OnCollision(lightDamageMultiplier * impulse * (1.0f - 0.5f * std::min(1.0f, sq / radiusSq)));
    }
}

// ---- nearest vertex ------------------------------------------------------------------

Vec3 VEKO_Damage::NearestVertexRaw(const platform::Object& frame, const platform::Mesh& mesh, const Vec3& worldPoint) {
    // The answer is in the frame's local space, not in world space.
    return ScanNearest(mesh.vertices(), frame.inverseTransformPoint(worldPoint));
}

void VEKO_Damage::NearestVertex(const platform::Object& frame, const platform::Mesh& mesh, const Vec3& worldPoint,
                                std::function<void(Vec3)> done) {
    // The scan runs over copies: the pool thread never touches the mesh or the object.
    auto verts = std::make_shared<std::vector<Vec3>>(mesh.vertices());
    // Converted before the task starts, because the conversion needs the object.
    const Vec3 point = frame.inverseTransformPoint(worldPoint);
    // Shared by the task and the completion step, so it outlives this call. It stays zero for a
    // mesh without vertices.
    auto answer = std::make_shared<Vec3>();
    platform::TaskPool::shared().run(
        [verts, point, answer](const platform::CancelToken&) { *answer = ScanNearest(*verts, point); },
        [answer, done = std::move(done)](bool) {
            if (done) done(*answer);
        });
}

Vec3 VEKO_Damage::NearestOctreeVertex(int meshIndex, const Vec3& localPoint) {
    // A valid index may still lack a tree, since trees are created only by hits. The zero returned
    // then cannot be told from a real vertex at the origin except by the warning.
    if (meshIndex < 0 || static_cast<size_t>(meshIndex) >= octrees.size() || !octrees[static_cast<size_t>(meshIndex)]) {
        platform::Log::warning("Invalid Octree or mesh index.");
        return Vec3();
    }
    return octrees[static_cast<size_t>(meshIndex)]->FindNearestVertex(localPoint);
}

// ---- per-frame step -------------------------------------------------------------------

void VEKO_Damage::onFrame() {
    // Both modes use the same flags and pass numbers; the setting only decides where the vertex
    // work runs. A pass clears its own request, so it is not started again on the next frame.
    if (VEKO_SceneManager::multithreadingSupported) {
        if (repairNow && !repaired) RepairBackground();
        if (deformingNow && !deformed) ApplyBackground();
    } else {
        if (repairNow && !repaired) RepairInline();
        if (deformingNow && !deformed) ApplyInline();
    }
}

void VEKO_Damage::WriteMesh(size_t index, const std::vector<Vec3>& vertices) {
    platform::MeshFilter* filter = index < meshFilters.size() ? meshFilters[index].get() : nullptr;
    platform::Mesh* mesh = filter ? filter->mesh() : nullptr;
    if (!mesh) return;
    // The triangles refer to vertices by index, so a list of another length would no longer fit
    // the mesh.
    if (static_cast<size_t>(mesh->vertexCount()) != vertices.size()) {
        platform::Log::warning("VEKO_Damage: mesh '" + filter->object().name() + "' changed its vertex count; not written.");
        return;
    }
    mesh->setVertices(vertices);
    // Normals and bounds are derived from the vertices, so they must follow the write.
    if (recalculateNormals) mesh->recalculateNormals();
    if (recalculateBounds) mesh->recalculateBounds();
}

void VEKO_Damage::SetWheelPositions(const std::vector<OriginalWheelPos>& positions) {
    VEKO_CarController* car = CarController();
    if (!car) return;
    const auto& allWheels = car->AllWheelColliders();
    // Changes the position only and leaves the rotation alone. positions must be in the car's
    // wheel order.
    for (size_t i = 0; i < allWheels.size() && i < positions.size(); ++i)
        if (VEKO_WheelCollider* wheel = allWheels[i].get()) wheel->object().setLocalPosition(positions[i].wheelPosition);
}

void VEKO_Damage::ApplyInline() {
    if (!CarController() || !initialized || deformed || !deformingNow) return;
    deformingNow = false;
    deformed = true;
    // Taking a fresh number and marking it written makes any older background pass lose when it
    // completes.
    m_writtenSeq = ++m_passSeq;
    for (size_t i = 0; i < meshFilters.size() && i < damagedMeshData.size(); ++i) WriteMesh(i, damagedMeshData[i].meshVerts);
    SetWheelPositions(damagedWheelData);
}

// The caller has already checked the car. allRepaired is only ever lowered here, so a failure
// found earlier in the mesh work survives.
void VEKO_Damage::RepairWheelsPartsLights(bool& allRepaired) {
    VEKO_CarController* car = CarController();
    const auto& allWheels = car->AllWheelColliders();
    for (size_t i = 0; i < allWheels.size() && i < originalWheelData.size() && i < damagedWheelData.size(); ++i) {
        VEKO_WheelCollider* wheel = allWheels[i].get();
        if (!wheel) continue;
        const Vec3 target = originalWheelData[i].wheelPosition;
        // The damaged copy is reset too, or the next apply pass would push the wheel out again.
        damagedWheelData[i].wheelPosition = target;
        wheel->object().setLocalPosition(target);
        if (Vec3::distance(wheel->object().localPosition(), target) >= minimumVertDistanceForDamagedMesh)
            allRepaired = false;
        // The recorded rotation, so an authored wheel rotation survives the repair.
        wheel->object().setLocalRotation(originalWheelData[i].wheelRotation);
        wheel->OnRepair();
        wheel->Inflate();
    }
    for (const auto& part : parts)
        if (part) part->OnRepair();
    if (VEKO_Lights* module = car->Lights())
        for (const auto& light : module->lights)
            if (light) light->OnRepair();
}

void VEKO_Damage::RepairInline() {
    if (!CarController() || !initialized || repaired || !repairNow) return;
    repairNow = false;
    repaired = true;
    m_writtenSeq = ++m_passSeq;
    // Refuses apply passes numbered below this repair; they carry dents from before it.
    m_minApplySeq = m_passSeq;
    bool allRepaired = true;
    for (size_t i = 0; i < meshFilters.size() && i < originalMeshData.size() && i < damagedMeshData.size(); ++i) {
        const std::vector<Vec3>& target = originalMeshData[i].meshVerts;
        // Later hits build on the damaged copy, so it has to start from the whole shape again.
        damagedMeshData[i].meshVerts = target;
        WriteMesh(i, target);
    }
    RepairWheelsPartsLights(allRepaired);
    repaired = allRepaired;
    repairNow = !allRepaired; // try again next frame
}

void VEKO_Damage::ApplyBackground() {
    if (!CarController() || !initialized || deformed || !deformingNow) return;
    deformingNow = false;
    deformed = true;
    // Numbered at the start, so passes are ordered by when they began, not by when their tasks
    // finish.
    const uint64_t seq = ++m_passSeq;
    auto work = std::make_shared<PassWork>();
    for (size_t i = 0; i < meshFilters.size() && i < damagedMeshData.size(); ++i) {
        platform::MeshFilter* filter = meshFilters[i].get();
        const platform::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
        if (!mesh) continue;
        // Vertices are copied here, before the task runs, so later hits can change damagedMeshData
        // without disturbing it.
        work->meshes.push_back({i, mesh->vertices(), damagedMeshData[i].meshVerts});
    }
    // Wheel positions are frozen together with the vertices. A hit that lands meanwhile reaches
    // the meshes and wheels with the next pass, not half with this one.
    auto wheelsAtStart = std::make_shared<std::vector<OriginalWheelPos>>(damagedWheelData);
    const platform::CancelToken token = Token();
    // The component may be gone when the task completes; the completion step then gets null from
    // this reference and stops.
    platform::Ref<VEKO_Damage> self(this);
    platform::TaskPool::shared().run(
        [work](const platform::CancelToken& t) { RunMeshJobs(*work, &t, false); },
        [self, work, wheelsAtStart, token, seq](bool cancelled) {
            VEKO_Damage* damage = self.get();
            if (!damage || cancelled || token.cancelled()) return;
            // If passes 5 and 6 are both running and 6 completes first, 5 is dropped afterwards,
            // because its older dents would overwrite newer ones.
            if (seq < damage->m_minApplySeq || seq <= damage->m_writtenSeq) return;
            damage->m_writtenSeq = seq;
            for (const MeshJob& job : work->meshes) damage->WriteMesh(job.index, job.current);
            damage->SetWheelPositions(*wheelsAtStart);
        },
        token);
}

void VEKO_Damage::RepairBackground() {
    if (!CarController() || !initialized || repaired || !repairNow) return;
    repairNow = false;
    repaired = true;
    const uint64_t seq = ++m_passSeq;
    m_minApplySeq = seq; // damage writes started before this repair would undo it
    auto work = std::make_shared<PassWork>();
    work->tolerance = minimumVertDistanceForDamagedMesh;
    for (size_t i = 0; i < meshFilters.size() && i < originalMeshData.size(); ++i) {
        platform::MeshFilter* filter = meshFilters[i].get();
        const platform::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
        if (!mesh) continue;
        work->meshes.push_back({i, mesh->vertices(), originalMeshData[i].meshVerts});
    }
    const platform::CancelToken token = Token();
    platform::Ref<VEKO_Damage> self(this);
    // The repair task gets no token and runs through; a cancel is honoured in the completion step,
    // before anything is written.
    platform::TaskPool::shared().run(
        [work](const platform::CancelToken&) { RunMeshJobs(*work, nullptr, true); },
        [self, work, token, seq](bool cancelled) {
            VEKO_Damage* damage = self.get();
            if (!damage || cancelled || token.cancelled()) return;
            // If repair 7 is running when a hit lands, the hit raises m_minRepairSeq to 8, so
            // repair 7 is dropped and the dents stay.
            if (seq < damage->m_minRepairSeq || seq <= damage->m_writtenSeq) return;
            damage->m_writtenSeq = seq;
            bool allRepaired = work->repaired;
            for (MeshJob& job : work->meshes) {
                // The damaged copy is reset only once the repair is accepted, so a dropped repair
                // leaves the recorded dents whole.
                if (job.index < damage->damagedMeshData.size()) damage->damagedMeshData[job.index].meshVerts = job.current;
                damage->WriteMesh(job.index, job.current);
            }
            damage->RepairWheelsPartsLights(allRepaired);
            damage->repaired = allRepaired;
            // An incomplete repair asks for another pass, which onFrame starts on a later frame.
            damage->repairNow = !allRepaired;
        },
        token);
}

// ---- record ------------------------------------------------------------------------------

std::string VEKO_Damage::EffectiveSaveName() {
    // Also works before OnStart has filled saveName, by deriving the same clean name from the
    // object.
    if (!saveName.empty()) return saveName;
    VEKO_CarController* car = CarController();
    return VEKO_Customizer::CleanName(car ? car->object().name() : object().name());
}

std::string VEKO_Damage::SaveKey() { return EffectiveSaveName() + "_DamageData"; }

void VEKO_Damage::DamageData::Initialize(VEKO_Damage& damage) {
    // Takes full copies, so hits after this call do not change the record.
    originalMeshData = damage.originalMeshData;
    damagedMeshData = damage.damagedMeshData;
    originalWheelData = damage.originalWheelData;
    damagedWheelData = damage.damagedWheelData;
    // One entry per item in lights, in that order. A light that no longer exists stays recorded as
    // not broken.
    lightData.assign(damage.lights.size(), false);
    for (size_t i = 0; i < damage.lights.size(); ++i)
        if (const VEKO_Light* light = damage.lights[i].get()) lightData[i] = light->broken;
}

void VEKO_Damage::Save() {
    // Before OnStart the arrays are not recorded yet, and saving them would replace a stored
    // record with an empty one.
    if (!initialized || !CarController()) return;
    if (VEKO_SceneManager::multithreadingSupported)
        VEKO_DamageData::SaveDamage(CarController(), EffectiveSaveName());
    else
        VEKO_DamageData::SaveDamageRaw(CarController(), EffectiveSaveName());
}

void VEKO_Damage::Load() {
    if (!initialized || !CarController()) return;
    // The bare name is passed on here, whereas Delete uses the full key from SaveKey.
    if (VEKO_SceneManager::multithreadingSupported)
        VEKO_DamageData::LoadDamage(CarController(), EffectiveSaveName());
    else
        VEKO_DamageData::LoadDamageRaw(CarController(), EffectiveSaveName());
}

// Removes only the stored record; the dents on the car remain until a repair.
void VEKO_Damage::Delete() { platform::KeyValueStore::current().deleteKey(SaveKey()); }

// ---- data -------------------------------------------------------------------------------

PLATFORM_REGISTER_COMPONENT(VEKO_Damage, VEKO_Component) {
    // The recorded vertex and wheel arrays and the pass numbers are not registered here; OnStart
    // takes the arrays from the car itself.
    t.field("saveName", &VEKO_Damage::saveName);
    t.field("automaticInstallation", &VEKO_Damage::automaticInstallation);
    t.field("processInactiveGameobjects", &VEKO_Damage::processInactiveGameobjects);
    t.field("damageFilter", &VEKO_Damage::damageFilter);
    t.field("meshDeformation", &VEKO_Damage::meshDeformation);
    t.field("maximumDamage", &VEKO_Damage::maximumDamage);
    t.field("deformationRadius", &VEKO_Damage::deformationRadius);
    t.field("deformationMultiplier", &VEKO_Damage::deformationMultiplier);
    t.field("minimumCollisionImpulse", &VEKO_Damage::minimumCollisionImpulse);
    t.field("minimumVertDistanceForDamagedMesh", &VEKO_Damage::minimumVertDistanceForDamagedMesh);
    t.field("recalculateNormals", &VEKO_Damage::recalculateNormals);
    t.field("recalculateBounds", &VEKO_Damage::recalculateBounds);
    t.field("wheelDamage", &VEKO_Damage::wheelDamage);
    t.field("wheelDamageRadius", &VEKO_Damage::wheelDamageRadius);
    t.field("wheelDamageMultiplier", &VEKO_Damage::wheelDamageMultiplier);
    t.field("wheelDetachment", &VEKO_Damage::wheelDetachment);
    t.field("lightDamage", &VEKO_Damage::lightDamage);
    t.field("lightDamageRadius", &VEKO_Damage::lightDamageRadius);
    t.field("lightDamageMultiplier", &VEKO_Damage::lightDamageMultiplier);
    t.field("partDamage", &VEKO_Damage::partDamage);
    t.field("partDamageRadius", &VEKO_Damage::partDamageRadius);
    t.field("partDamageMultiplier", &VEKO_Damage::partDamageMultiplier);
    t.field("meshFilters", &VEKO_Damage::meshFilters);
    t.field("parts", &VEKO_Damage::parts);
    t.field("lights", &VEKO_Damage::lights);
    t.field("wheels", &VEKO_Damage::wheels);
    t.field("repairNow", &VEKO_Damage::repairNow).field("repaired", &VEKO_Damage::repaired);
    t.field("deformingNow", &VEKO_Damage::deformingNow).field("deformed", &VEKO_Damage::deformed);
}
