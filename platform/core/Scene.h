#pragma once
// A scene: a set of root objects plus the per-scene systems (the physics
// world, later navigation...). The Runtime owns scenes; a scene owns its
// root objects and its systems.

#include "platform/core/Object.h"

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace platform {

// A per-scene service stepped by the loop (the physics world is one).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // After the components' physics-step phase, once per fixed step; dt in s.
    virtual void physicsStep(float /*dt*/) {}
    // At the start of every fixed step, before components run.
    virtual void beforePhysicsStep() {}
    // Every frame after the fixed steps, before the components' frame phase;
    // dt is the scaled frame time (s).
    virtual void frame(float /*dt*/) {}
    // Every frame after the components' late-frame phase, before end-of-frame
    // routines (what a renderer reads is final then).
    virtual void lateFrame(float /*dt*/) {}
    // Before an object tree leaves the scene (destroyed or moved to another scene).
    virtual void onObjectRemoved(Object& /*object*/) {}
};

class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    int buildIndex() const { return m_buildIndex; }

    size_t rootCount() const { return m_roots.size(); }
    Object* rootAt(size_t index) const { return m_roots[index].get(); }

    // Creates an active object at the root of this scene (or under parent).
    Object* createObject(std::string name, Object* parent = nullptr);

    template <class T>
    T& system();
    template <class T>
    T* findSystem() const;
    const std::vector<std::unique_ptr<SceneSystem>>& systems() const { return m_systems; }

    // Counts the changes that can make a search by tag find more than it
    // did: a tag set, an object arriving or becoming active.
    void noteObjectChange() { ++m_objectChanges; }
    uint64_t objectChanges() const { return m_objectChanges; }
    // Counts objects placed under a new parent or at this scene's root: only
    // these can move a collider or a body to another owner.
    void noteReparent() {
        ++m_reparents;
        ++s_reparentsEverywhere;
    }
    uint64_t reparents() const { return m_reparents; }
    // Re-parentings in every scene (main thread): an object can only change
    // scenes by arriving in one.
    static uint64_t reparentsEverywhere() { return s_reparentsEverywhere; }

    // Engine internals.
    void adoptRoot(std::unique_ptr<Object> object, int index = -1);
    std::unique_ptr<Object> detachRoot(Object* object);
    void destroyAllObjects();

private:
    std::string m_name;
    int m_buildIndex;
    std::vector<std::unique_ptr<Object>> m_roots;
    uint64_t m_objectChanges = 0;
    uint64_t m_reparents = 0;
    static inline uint64_t s_reparentsEverywhere = 0;
    std::vector<std::type_index> m_systemTypes;
    std::vector<std::unique_ptr<SceneSystem>> m_systems;
};

template <class T>
T& Scene::system() {
    if (T* existing = findSystem<T>()) return *existing;
    auto created = std::make_unique<T>(*this);
    T* raw = created.get();
    m_systemTypes.emplace_back(typeid(T));
    m_systems.push_back(std::move(created));
    return *raw;
}

template <class T>
T* Scene::findSystem() const {
    for (size_t i = 0; i < m_systems.size(); ++i)
        if (m_systemTypes[i] == std::type_index(typeid(T))) return static_cast<T*>(m_systems[i].get());
    return nullptr;
}

} // namespace platform
