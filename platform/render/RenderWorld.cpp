#include "platform/render/RenderWorld.h"

#include "platform/core/Runtime.h"

#include <algorithm>

namespace platform::RenderWorld {

namespace {
void walk(Object& o, RenderList& list) {
    if (!o.activeInHierarchy()) return;
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.componentAt(i);
        if (!c->isAlive() || !c->enabled()) continue;
        if (auto* camera = dynamic_cast<Camera*>(c)) {
            list.cameras.push_back(camera);
        } else if (auto* mesh = dynamic_cast<MeshRenderer*>(c)) {
            if (mesh->mesh()) list.meshRenderers.push_back(mesh);
        } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(c)) {
            list.spriteRenderers.push_back(sprite);
        } else if (auto* text = dynamic_cast<TextMesh*>(c)) {
            list.textMeshes.push_back(text);
        } else if (auto* particles = dynamic_cast<ParticleSystem*>(c)) {
            if (particles->particleCount() > 0) list.particleSystems.push_back(particles);
        } else if (auto* light = dynamic_cast<Light*>(c)) {
            if (light->isLit()) list.lights.push_back(light);
        } else if (auto* flare = dynamic_cast<LensFlare*>(c)) {
            if (flare->brightness > 0.0f) list.lensFlares.push_back(flare);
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
