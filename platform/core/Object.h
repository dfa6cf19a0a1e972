#pragma once
// Scene object: a named node of the scene tree with a transform, a tag, a
// layer, an active flag and a list of components.
//
// Ownership: a Scene owns its root objects; an object owns its children and
// its components. Everything else refers to objects through Ref<Object>.
// Transforms are left-handed, y up, z forward; rotations are quaternions,
// Euler angles are degrees.

#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Component;
class Scene;
class Object;
using Transform = Object; // the transform is part of the object

class alignas(64) Object final : public Trackable {
public:
    explicit Object(std::string name = "Object");
    ~Object() override;

    // ---- identity -------------------------------------------------------
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void setLayer(int layer);

    // ---- activity -------------------------------------------------------
    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    // Runs creation/enable or disable steps of the affected components.
    void setActive(bool active);

    // ---- hierarchy ------------------------------------------------------
    Object* parent() const { return m_parent; }
    Object* root();
    Scene* scene() const { return m_scene; }
    size_t childCount() const { return m_children.size(); }
    Object* child(size_t index) const { return m_children[index].get(); }
    int siblingIndex() const;
    // Direct child with this name, or a path "a/b/c" below this object.
    Object* find(std::string_view path) const;
    bool isChildOf(const Object& ancestor) const; // true for self too
    // Moves this object under parent (nullptr: to the scene root). Keeps the
    // world pose when worldPositionStays, else keeps the local pose.
    void setParent(Object* parent, bool worldPositionStays = true);

    // ---- transform (local) ----------------------------------------------
    const Vec3& localPosition() const { return m_localPosition; }
    const Quat& localRotation() const { return m_localRotation; }
    const Vec3& localScale() const { return m_localScale; }
    Vec3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(Quat::euler(degrees)); }

    // ---- transform (world) ----------------------------------------------
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setPositionAndRotation(const Vec3& p, const Quat& q);
    void setEulerAngles(const Vec3& degrees) { setRotation(Quat::euler(degrees)); }
    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const;        // rotation only
    Vec3 inverseTransformDirection(const Vec3& world) const; // rotation only
    Vec3 transformVector(const Vec3& local) const;           // rotation and scale
    Vec3 inverseTransformVector(const Vec3& world) const;
    void translate(const Vec3& delta, bool worldSpace = false);
    void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void lookAt(const Vec3& worldTarget, const Vec3& worldUp = Vec3::up());

    // Changes on every pose change of this object or an ancestor, a
    // reparent or a physics write (physics uses it to notice moves made by
    // game code, the renderer to keep what did not move). O(1) while no pose
    // is written anywhere; after a write each object re-sums once, from its
    // parent's memo, so a walk over every object takes each parent once.
    uint64_t poseVersion() const {
        if (m_summedAt == s_poseWrites) return m_summedVersion;
        m_summedVersion = m_poseVersion + (m_parent ? m_parent->poseVersion() : 0);
        m_summedAt = s_poseWrites;
        return m_summedVersion;
    }

    // ---- components -----------------------------------------------------
    template <class T, class... Args>
    T* addComponent(Args&&... args);
    Component* addComponent(std::unique_ptr<Component> component);
    // Adds a component by its registered type name (data loading).
    Component* addComponentByName(std::string_view typeName);

    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInParent(bool includeInactive = true) const; // self first
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const; // self first, tree order
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = true) const;
    template <class T>
    std::vector<T*> getComponentsInParent(bool includeInactive = true) const;

    size_t componentCount() const { return m_components.size(); }
    Component* componentAt(size_t index) const { return m_components[index].get(); }
    // Index of a component on this object, -1 when not here.
    int indexOf(const Component* component) const;

    // ---- engine internals ---------------------------------------------
    // Used by Scene/Runtime/cloning; game code never calls these.
    void attachToScene(Scene* scene);
    std::unique_ptr<Object> detachChild(Object* child);
    void adoptChild(std::unique_ptr<Object> child, int index = -1);
    void removeComponentInternal(Component* component);
    void markDestroyedTree();
    bool destroyQueued() const { return m_destroyQueued; }
    void setDestroyQueued() { m_destroyQueued = true; }
    void refreshActiveInHierarchy(std::vector<Component*>& toActivate, std::vector<Component*>& toDeactivate);
    void setActiveSelfSilently(bool active) { m_activeSelf = active; }
    // Starts loading the lines a local write and a pose read touch.
    void prefetchPose() const {
        __builtin_prefetch(&m_poseVersion);
        __builtin_prefetch(&m_summedVersion);
    }

private:
    void markWorldDirty() {
        ++m_poseVersion;
        ++s_poseWrites;
    }
    void updateWorld() const { refreshWorld(poseVersion()); }
    void refreshWorld(uint64_t version) const;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const;

    // Pose writes on every object so far (main thread, like the writes):
    // a memoised sum is good while it has not moved.
    static inline uint64_t s_poseWrites = 0;

    // Laid out by cache line (the object is line aligned). The first line
    // ends with what finds components; the second holds all a local write
    // touches (a local field and the version) and the parent, so a write
    // dirties one line; the third all a read checks and the world pose.
    std::vector<std::unique_ptr<Component>> m_components;
    Scene* m_scene = nullptr;

    uint64_t m_poseVersion = 0;
    Object* m_parent = nullptr;
    Vec3 m_localPosition;
    Quat m_localRotation;
    Vec3 m_localScale = Vec3::one();

    // poseVersion(): the sum of the versions up the tree, and s_poseWrites
    // when it was summed.
    mutable uint64_t m_summedVersion = 0;
    mutable uint64_t m_summedAt = ~0ull;
    // poseVersion() when the cached world pose was built: a write only
    // counts up, and a read finds a change anywhere above it by the sum, so
    // no write walks the subtree below it.
    mutable uint64_t m_worldVersion = ~0ull;
    // Cached world pose, rebuilt on read after a change up the tree.
    mutable Vec3 m_worldPosition;
    mutable Quat m_worldRotation;
    mutable Vec3 m_worldScale = Vec3::one();
    mutable Mat4 m_worldMatrix;

    std::vector<std::unique_ptr<Object>> m_children;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false; // true once in a scene and active all the way up
    bool m_destroyQueued = false;
};

} // namespace platform

#include "platform/core/Component.h"

namespace platform {

template <class T, class... Args>
T* Object::addComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    addComponent(std::move(component));
    return raw;
}

template <class T>
T* Object::getComponent() const {
    for (const auto& c : m_components)
        if (c->isAlive())
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Object::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components)
        if (c->isAlive())
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* Object::getComponentInParent(bool includeInactive) const {
    for (const Object* o = this; o; o = o->m_parent) {
        if (!includeInactive && !o->activeInHierarchy()) continue;
        if (T* t = o->getComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Object::getComponentsInParent(bool includeInactive) const {
    std::vector<T*> out;
    for (const Object* o = this; o; o = o->m_parent) {
        if (!includeInactive && !o->activeInHierarchy()) continue;
        for (T* t : o->getComponents<T>()) out.push_back(t);
    }
    return out;
}

template <class T>
void Object::collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : m_components)
        if (c->isAlive())
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& child : m_children) child->collectInChildren(out, includeInactive);
}

template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (const auto& child : m_children)
        if (T* t = child->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Object::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive);
    return out;
}

} // namespace platform

namespace platform {
template <class T>
T* Component::getComponent() const {
    return m_object->getComponent<T>();
}
template <class T>
T* Component::getComponentInParent(bool includeInactive) const {
    return m_object->getComponentInParent<T>(includeInactive);
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return m_object->getComponentInChildren<T>(includeInactive);
}
} // namespace platform
