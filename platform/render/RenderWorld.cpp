#include "platform/render/RenderWorld.h"

#include "platform/core/Runtime.h"
#include "platform/render/RenderChanges.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

namespace platform {

using Kind = RenderListing::Kind;

// The rolls of drawn components, one per kind. A component that leaves
// leaves a hole, filled at the next frame's read; joins out of creation
// order are sorted then. Never freed: components may outlive any static.
struct RenderRolls {
    struct Entry {
        Component* component;
        RenderListing* listing;
        const Object* object = nullptr; // the component's, to fetch it ahead
        // Mesh renderers: the mesh as last found, and RenderChanges::filters() then.
        Mesh* mesh = nullptr;
        uint64_t meshAt = 0;
    };
    struct Roll {
        std::vector<Entry> entries;
        size_t holes = 0;
        uint64_t lastId = 0;
        bool unsorted = false;
        uint64_t changes = 1; // counts joins and leaves
    };

    static Roll& of(Kind kind) {
        static Roll* rolls = new Roll[RenderListing::kKinds];
        return rolls[static_cast<int>(kind)];
    }

    // Holes filled and creation order restored.
    static std::vector<Entry>& tidy(Kind kind) {
        Roll& r = of(kind);
        if (r.holes == 0 && !r.unsorted) return r.entries;
        if (r.holes)
            r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(), [](const Entry& e) { return !e.component; }),
                            r.entries.end());
        if (r.unsorted)
            std::sort(r.entries.begin(), r.entries.end(), [](const Entry& a, const Entry& b) {
                return a.component->instanceId() < b.component->instanceId();
            });
        for (size_t i = 0; i < r.entries.size(); ++i) r.entries[i].listing->m_slot = static_cast<int32_t>(i);
        r.holes = 0;
        r.unsorted = false;
        r.lastId = r.entries.empty() ? 0 : r.entries.back().component->instanceId();
        return r.entries;
    }
};

void RenderListing::join(Component& owner) {
    if (m_slot >= 0) return;
    RenderRolls::Roll& r = RenderRolls::of(m_kind);
    const uint64_t id = owner.instanceId();
    if (id < r.lastId) r.unsorted = true;
    r.lastId = std::max(r.lastId, id);
    m_slot = static_cast<int32_t>(r.entries.size());
    r.entries.push_back({&owner, this, &owner.object()});
    ++r.changes;
}

void RenderListing::leave() {
    if (m_slot < 0) return;
    RenderRolls::Roll& r = RenderRolls::of(m_kind);
    r.entries[static_cast<size_t>(m_slot)] = {nullptr, nullptr};
    ++r.holes;
    ++r.changes;
    m_slot = -1;
}

namespace RenderWorld {

namespace {

// What is read here of an object lies in two cache lines: its pose version
// and parent beside its local pose, its layer and flags after its tag.
// Only these two are fetched: a few fetches in flight at a time get through.
void prefetchObject(const Object* o) {
    __builtin_prefetch(&o->localPosition());
    __builtin_prefetch(&o->tag() + 1);
}

// What each kind needs beyond being enabled and active to be listed.
bool shows(Kind kind, Component& c) {
    switch (kind) {
    case Kind::ParticleSystem: return static_cast<ParticleSystem&>(c).particleCount() > 0;
    case Kind::Light: return static_cast<Light&>(c).isLit();
    case Kind::LensFlare: return static_cast<LensFlare&>(c).brightness > 0.0f;
    case Kind::MeshRenderer: // those without a mesh are left out by gather
    case Kind::Camera:
    case Kind::SpriteRenderer:
    case Kind::TextMesh: return true;
    }
    return false;
}

// The loaded scenes in the order their objects are listed.
struct SceneOrder {
    std::vector<Scene*> scenes;
    explicit SceneOrder(Runtime& runtime) : scenes(runtime.loadedScenes()) {}
    int rank(const Scene* scene) const {
        for (size_t i = 0; i < scenes.size(); ++i)
            if (scenes[i] == scene) return static_cast<int>(i);
        return -1;
    }
};

// A mesh renderer's mesh, looked up again only after a filter changed.
Mesh* meshOf(RenderRolls::Entry& e) {
    const uint64_t now = RenderChanges::filters();
    if (e.meshAt != now) {
        e.mesh = static_cast<MeshRenderer*>(e.component)->mesh();
        e.meshAt = now;
    }
    return e.mesh;
}

// One kind's members of the loaded scenes, scene by scene, in creation
// order; later scenes' members wait in spill (reused across frames). Mesh
// renderers come with their meshes (into meshes), those without left out.
template <class T>
void gather(Kind kind, const SceneOrder& order, std::vector<T*>& out, RenderList* meshed = nullptr) {
    static std::vector<std::pair<int, size_t>>* spill = new std::vector<std::pair<int, size_t>>;
    out.clear();
    if (meshed) {
        meshed->meshes.clear();
        meshed->meshPoses.clear();
        meshed->meshLayers.clear();
    }
    spill->clear();
    std::vector<RenderRolls::Entry>& entries = RenderRolls::tidy(kind);
    const auto keep = [&](RenderRolls::Entry& e) {
        if (meshed) {
            Mesh* mesh = meshOf(e);
            if (!mesh) return;
            meshed->meshes.push_back(mesh);
            meshed->meshPoses.push_back(e.object->poseVersion());
            meshed->meshLayers.push_back(e.object->layer());
        }
        out.push_back(static_cast<T*>(e.component));
    };
    constexpr size_t kAhead = 16; // the members scatter over memory: fetch a few ahead
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size()) {
            __builtin_prefetch(entries[i + kAhead].component);
            prefetchObject(entries[i + kAhead].object);
        }
        Component* c = entries[i].component;
        const Object& o = c->object();
        if (!o.activeInHierarchy() || !c->enabled()) continue;
        const int rank = order.rank(o.scene());
        if (rank < 0 || !shows(kind, *c)) continue;
        if (rank == 0) keep(entries[i]);
        else spill->emplace_back(rank, i);
    }
    if (spill->empty()) return;
    std::stable_sort(spill->begin(), spill->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rank, i] : *spill) keep(entries[i]);
}

// Mesh renderers with a mesh, and their meshes.
void keepMeshed(RenderList& list) {
    list.meshes.clear();
    list.meshPoses.clear();
    list.meshLayers.clear();
    size_t kept = 0;
    for (MeshRenderer* r : list.meshRenderers)
        if (Mesh* mesh = r->mesh()) {
            list.meshRenderers[kept++] = r;
            list.meshes.push_back(mesh);
            list.meshPoses.push_back(r->object().poseVersion());
            list.meshLayers.push_back(r->object().layer());
        }
    list.meshRenderers.resize(kept);
}

void orderByDepth(RenderList& list) {
    std::stable_sort(list.cameras.begin(), list.cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    std::stable_sort(list.spriteRenderers.begin(), list.spriteRenderers.end(),
                     [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
}

// ---- the walk ---------------------------------------------------------------

// What a component class is to the renderer, worked out once per class.
// Keyed by the type's descriptor address: hashing a type_index hashes the
// class's name. A class seen under two descriptors gets two entries.
enum class WalkKind { Other, Camera, MeshRenderer, SpriteRenderer, TextMesh, ParticleSystem, Light, LensFlare };

WalkKind kindOf(Component& c) {
    static std::unordered_map<const std::type_info*, WalkKind> known;
    const std::type_info* type = &typeid(c);
    if (auto it = known.find(type); it != known.end()) return it->second;
    WalkKind kind = WalkKind::Other;
    if (dynamic_cast<Camera*>(&c)) kind = WalkKind::Camera;
    else if (dynamic_cast<MeshRenderer*>(&c)) kind = WalkKind::MeshRenderer;
    else if (dynamic_cast<SpriteRenderer*>(&c)) kind = WalkKind::SpriteRenderer;
    else if (dynamic_cast<TextMesh*>(&c)) kind = WalkKind::TextMesh;
    else if (dynamic_cast<ParticleSystem*>(&c)) kind = WalkKind::ParticleSystem;
    else if (dynamic_cast<Light*>(&c)) kind = WalkKind::Light;
    else if (dynamic_cast<LensFlare*>(&c)) kind = WalkKind::LensFlare;
    known.emplace(type, kind);
    return kind;
}

void walk(Object& o, RenderList& list) {
    if (!o.activeInHierarchy()) return;
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.componentAt(i);
        const WalkKind kind = kindOf(*c);
        if (kind == WalkKind::Other || !c->enabled() || !c->isAlive()) continue;
        switch (kind) {
        case WalkKind::Camera: list.cameras.push_back(static_cast<Camera*>(c)); break;
        case WalkKind::MeshRenderer:
            list.meshRenderers.push_back(static_cast<MeshRenderer*>(c));
            break;
        case WalkKind::SpriteRenderer: list.spriteRenderers.push_back(static_cast<SpriteRenderer*>(c)); break;
        case WalkKind::TextMesh: list.textMeshes.push_back(static_cast<TextMesh*>(c)); break;
        case WalkKind::ParticleSystem:
            if (shows(Kind::ParticleSystem, *c)) list.particleSystems.push_back(static_cast<ParticleSystem*>(c));
            break;
        case WalkKind::Light:
            if (shows(Kind::Light, *c)) list.lights.push_back(static_cast<Light*>(c));
            break;
        case WalkKind::LensFlare:
            if (shows(Kind::LensFlare, *c)) list.lensFlares.push_back(static_cast<LensFlare*>(c));
            break;
        case WalkKind::Other: break;
        }
    }
    for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i), list);
}

// A scene's walk in creation order, as the rolls list it.
template <class T>
void byCreation(std::vector<T*>& v, size_t from) {
    std::sort(v.begin() + static_cast<std::ptrdiff_t>(from), v.end(),
              [](const T* a, const T* b) { return a->instanceId() < b->instanceId(); });
}

template <class T, class Visible>
std::vector<T*> filter(const std::vector<T*>& all, const Camera& camera, Visible visible) {
    std::vector<T*> out;
    for (T* item : all)
        if (camera.drawsLayer(item->object().layer()) && visible(*item)) out.push_back(item);
    return out;
}
} // namespace

void collect(Runtime& runtime, RenderList& out) {
    const SceneOrder order(runtime);
    gather(Kind::Camera, order, out.cameras);
    gather(Kind::MeshRenderer, order, out.meshRenderers, &out);
    out.meshRendererChanges = RenderRolls::of(Kind::MeshRenderer).changes;
    gather(Kind::SpriteRenderer, order, out.spriteRenderers);
    gather(Kind::TextMesh, order, out.textMeshes);
    gather(Kind::ParticleSystem, order, out.particleSystems);
    gather(Kind::Light, order, out.lights);
    gather(Kind::LensFlare, order, out.lensFlares);
    orderByDepth(out);
}

RenderList collect(Runtime& runtime) {
    RenderList list;
    collect(runtime, list);
    return list;
}

RenderList collectByWalk(Runtime& runtime) {
    RenderList list;
    for (Scene* scene : runtime.loadedScenes()) {
        const size_t c = list.cameras.size(), m = list.meshRenderers.size(), s = list.spriteRenderers.size(),
                     t = list.textMeshes.size(), p = list.particleSystems.size(), l = list.lights.size(),
                     f = list.lensFlares.size();
        for (size_t i = 0; i < scene->rootCount(); ++i) walk(*scene->rootAt(i), list);
        byCreation(list.cameras, c);
        byCreation(list.meshRenderers, m);
        byCreation(list.spriteRenderers, s);
        byCreation(list.textMeshes, t);
        byCreation(list.particleSystems, p);
        byCreation(list.lights, l);
        byCreation(list.lensFlares, f);
    }
    keepMeshed(list);
    orderByDepth(list);
    return list;
}

std::vector<MeshRenderer*> visibleMeshRenderers(const RenderList& list, const Camera& camera) {
    const std::vector<Vec4> planes = camera.frustumPlanes();
    return filter(list.meshRenderers, camera, [&](const MeshRenderer& r) { return Camera::touches(planes, r.bounds()); });
}

std::vector<SpriteRenderer*> visibleSprites(const RenderList& list, const Camera& camera) {
    const std::vector<Vec4> planes = camera.frustumPlanes();
    return filter(list.spriteRenderers, camera, [&](const SpriteRenderer& r) { return Camera::touches(planes, r.bounds()); });
}

std::vector<TextMesh*> visibleTextMeshes(const RenderList& list, const Camera& camera) {
    return filter(list.textMeshes, camera, [](const TextMesh&) { return true; });
}

std::vector<ParticleSystem*> visibleParticleSystems(const RenderList& list, const Camera& camera) {
    const std::vector<Vec4> planes = camera.frustumPlanes();
    return filter(list.particleSystems, camera, [&](const ParticleSystem& p) { return Camera::touches(planes, p.bounds()); });
}

std::vector<Light*> lightsFor(const RenderList& list, int layer) {
    std::vector<Light*> out;
    for (Light* l : list.lights)
        if (layer >= 0 && layer < 32 && (l->cullingMask & (1u << layer))) out.push_back(l);
    return out;
}

} // namespace RenderWorld
} // namespace platform
