#include "platform/render/RenderWorld.h"

#include "platform/core/Runtime.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

namespace platform::RenderWorld {

namespace {

enum class Kind { Other, Camera, MeshRenderer, SpriteRenderer, TextMesh, ParticleSystem, Light, LensFlare };

// What a component class is to the renderer, worked out once per class:
// most components of a scene are game modules, and a failed cast is slow.
// Keyed by the type's descriptor address: hashing a type_index hashes the
// class's name, which cost more than the rest of the walk. A class seen
// under two descriptors just gets two entries with the same answer.
Kind kindOf(Component& c) {
    static std::unordered_map<const std::type_info*, Kind> known;
    static const std::type_info* lastType = nullptr; // neighbours are often of one class
    static Kind lastKind = Kind::Other;
    const std::type_info* type = &typeid(c);
    if (type == lastType) return lastKind;
    if (auto it = known.find(type); it != known.end()) {
        lastType = type;
        lastKind = it->second;
        return lastKind;
    }
    Kind kind = Kind::Other;
    if (dynamic_cast<Camera*>(&c)) kind = Kind::Camera;
    else if (dynamic_cast<MeshRenderer*>(&c)) kind = Kind::MeshRenderer;
    else if (dynamic_cast<SpriteRenderer*>(&c)) kind = Kind::SpriteRenderer;
    else if (dynamic_cast<TextMesh*>(&c)) kind = Kind::TextMesh;
    else if (dynamic_cast<ParticleSystem*>(&c)) kind = Kind::ParticleSystem;
    else if (dynamic_cast<Light*>(&c)) kind = Kind::Light;
    else if (dynamic_cast<LensFlare*>(&c)) kind = Kind::LensFlare;
    known.emplace(type, kind);
    return kind;
}

void walk(Object& o, RenderList& list) {
    if (!o.activeInHierarchy()) return;
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.componentAt(i);
        const Kind kind = kindOf(*c); // first: most components are not drawn, and their life token is a cache miss
        if (kind == Kind::Other || !c->enabled() || !c->isAlive()) continue;
        switch (kind) {
        case Kind::Camera:
            list.cameras.push_back(static_cast<Camera*>(c));
            break;
        case Kind::MeshRenderer:
            if (auto* mesh = static_cast<MeshRenderer*>(c); mesh->mesh()) list.meshRenderers.push_back(mesh);
            break;
        case Kind::SpriteRenderer:
            list.spriteRenderers.push_back(static_cast<SpriteRenderer*>(c));
            break;
        case Kind::TextMesh:
            list.textMeshes.push_back(static_cast<TextMesh*>(c));
            break;
        case Kind::ParticleSystem:
            if (auto* p = static_cast<ParticleSystem*>(c); p->particleCount() > 0) list.particleSystems.push_back(p);
            break;
        case Kind::Light:
            if (auto* light = static_cast<Light*>(c); light->isLit()) list.lights.push_back(light);
            break;
        case Kind::LensFlare:
            if (auto* flare = static_cast<LensFlare*>(c); flare->brightness > 0.0f) list.lensFlares.push_back(flare);
            break;
        case Kind::Other:
            break;
        }
    }
    for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i), list);
}

template <class T, class Visible>
std::vector<T*> filter(const std::vector<T*>& all, const Camera& camera, Visible visible) {
    std::vector<T*> out;
    for (T* item : all)
        if (camera.drawsLayer(item->object().layer()) && visible(*item)) out.push_back(item);
    return out;
}
} // namespace

RenderList collect(Runtime& runtime) {
    RenderList list;
    for (Scene* scene : runtime.loadedScenes())
        for (size_t i = 0; i < scene->rootCount(); ++i) walk(*scene->rootAt(i), list);
    std::stable_sort(list.cameras.begin(), list.cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    std::stable_sort(list.spriteRenderers.begin(), list.spriteRenderers.end(),
                     [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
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

} // namespace platform::RenderWorld
