/*
 * Implements a node of the scene tree that owns its children and components and caches its world
 * pose. Pose setters store local values and mark the pose dirty, and world getters bring the cache
 * up to date before reading it. A change of active flag or parent collects the components whose
 * state flipped across the subtree, then passes them to the Runtime, deactivations first.
 * Reparenting takes the owning pointer out of the old parent or scene and hands it to the new one.
 */
#include "platform/core/Object.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/Scene.h"

#include <algorithm>

namespace platform {

Object::Object(std::string name) : m_name(std::move(name)) {}

Object::~Object() {
    // Refs to this object already read missing while its components and children are torn down.
    markDead();
    // Components go first: their destructors may still look at the tree.
    m_components.clear();
    m_children.clear();
}

void Object::setTag(std::string tag) {
    m_tag = std::move(tag);
    if (m_scene) m_scene->noteObjectChange();
}

void Object::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::error("Object '" + m_name + "': layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    m_layer = layer;
}

void Object::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    // Outside a scene nothing is active in the hierarchy, so storing the flag is enough.
    if (!m_scene) return;
    // Both lists are complete before the runtime is called, as the hooks it runs may change the
    // tree being walked.
    std::vector<Component*> toActivate, toDeactivate;
    refreshActiveInHierarchy(toActivate, toDeactivate);
    Runtime& rt = Runtime::current();
    rt.deactivateComponents(toDeactivate);
    rt.createComponents(toActivate);
}

// Works from the top down, since each object reads its parent's fresh result. An object is active
// only if its own flag and all flags above it are set, it is in a scene and it is alive. A root
// takes being in a scene as its parent's state.
void Object::refreshActiveInHierarchy(std::vector<Component*>& toActivate, std::vector<Component*>& toDeactivate) {
    const bool parentActive = m_parent ? m_parent->m_activeInHierarchy : (m_scene != nullptr);
    const bool now = parentActive && m_activeSelf && m_scene != nullptr && isAlive();
    if (now != m_activeInHierarchy) {
        m_activeInHierarchy = now;
        if (now) m_scene->noteObjectChange();
        for (auto& c : m_components)
            if (c->isAlive()) (now ? toActivate : toDeactivate).push_back(c.get());
    }
    // Children are visited even if this object kept its state, so a descendant with an outdated
    // value is corrected too.
    for (auto& child : m_children) child->refreshActiveInHierarchy(toActivate, toDeactivate);
}

Object* Object::root() {
    Object* o = this;
    while (o->m_parent) o = o->m_parent;
    return o;
}

int Object::siblingIndex() const {
    if (m_parent) {
        for (size_t i = 0; i < m_parent->m_children.size(); ++i)
            if (m_parent->m_children[i].get() == this) return static_cast<int>(i);
    } else if (m_scene) {
        for (size_t i = 0; i < m_scene->rootCount(); ++i)
            if (m_scene->rootAt(i) == this) return static_cast<int>(i);
    }
    // Also the result for an object with neither parent nor scene.
    return 0;
}

// Consumes one path segment per pass: "A/../B" enters child A, returns here, then enters B. An
// empty path yields this object, and a segment without a match, or ".." above a root, yields null.
// Among live children of the same name the first wins.
Object* Object::find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        if (part == "..") {
            next = cur->m_parent;
        } else {
            for (const auto& child : cur->m_children)
                if (child->isAlive() && child->m_name == part) {
                    next = child.get();
                    break;
                }
        }
        cur = next;
        // A trailing slash leaves an empty rest, so "A/" finds the same object as "A".
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(cur);
}

// An object counts as a child of itself, which is how setParent also refuses to make it its own
// parent.
bool Object::isChildOf(const Object& ancestor) const {
    for (const Object* o = this; o; o = o->m_parent)
        if (o == &ancestor) return true;
    return false;
}

void Object::setParent(Object* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    if (parent && parent->isChildOf(*this)) {
        Log::error("Object '" + m_name + "' cannot become a child of its own descendant '" + parent->m_name + "'");
        return;
    }
    // Read before the detach, while the old ancestors still determine the world pose.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    std::unique_ptr<Object> self;
    if (m_parent) {
        self = m_parent->detachChild(this);
    } else if (m_scene) {
        self = m_scene->detachRoot(this);
    } else {
        Log::error("Object '" + m_name + "' has no owner to move it from");
        return;
    }
    Scene* oldScene = m_scene;
    if (parent) {
        parent->adoptChild(std::move(self));
    } else if (oldScene) {
        oldScene->adoptRoot(std::move(self));
    }

    if (worldPositionStays) {
        if (m_parent) {
            const Quat parentRot = m_parent->rotation();
            // Solves parent * local = world: a parent turned 90 degrees about an axis and a world
            // turn of 120 about the same axis leave 30 local.
            m_localRotation = Quat::inverse(parentRot) * worldRot;
            m_localPosition = m_parent->inverseTransformPoint(worldPos);
            const Vec3 ps = m_parent->lossyScale();
            // Divides per axis: world scale 6 under parent scale 2 gives 3. Where the parent's
            // scale is zero, the world value is kept.
            m_localScale = Vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
        } else {
            m_localPosition = worldPos;
            m_localRotation = worldRot;
            m_localScale = worldScale;
        }
    }
    markWorldDirty();

    std::vector<Component*> toActivate, toDeactivate;
    refreshActiveInHierarchy(toActivate, toDeactivate);
    if (Runtime* rt = Runtime::currentOrNull()) {
        rt->deactivateComponents(toDeactivate);
        rt->createComponents(toActivate);
    }
}

// Passes ownership to the caller, or returns null if child is not in the list. A child with count
// 2 under a parent at version 5 had total 7; its count becomes 2 + 5 + 1 = 8, so a pose cached
// under the old parent no longer matches.
std::unique_ptr<Object> Object::detachChild(Object* child) {
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == m_children.end()) return nullptr;
    std::unique_ptr<Object> out = std::move(*it);
    m_children.erase(it);
    // The ancestors' counts leave with them: folded in, so the version
    // only ever grows wherever the subtree goes next.
    out->m_poseVersion += poseVersion() + 1;
    out->m_parent = nullptr;
    ++s_poseWrites;
    return out;
}

// A negative index, or one at or past the end, appends. The active state is left as it was;
// setParent refreshes it after the move.
void Object::adoptChild(std::unique_ptr<Object> child, int index) {
    child->m_parent = this;
    if (m_scene) m_scene->noteReparent();
    child->attachToScene(m_scene);
    child->markWorldDirty();
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        m_children.push_back(std::move(child));
    else
        m_children.insert(m_children.begin() + index, std::move(child));
}

void Object::attachToScene(Scene* scene) {
    m_scene = scene;
    if (scene) scene->noteObjectChange();
    for (auto& child : m_children) child->attachToScene(scene);
}

// ---- transform ----------------------------------------------------------

// The cached world pose is checked against the summed counts of this object
// and its ancestors, which only ever grow (a detached subtree takes its old
// ancestors' counts along): a write counts up one number instead of walking
// the subtree, and a read rebuilds only the stale part of the chain above it.
// version: poseVersion() of this object, so each parent's is one subtraction.
void Object::refreshWorld(uint64_t version) const {
    if (version == m_worldVersion) return;
    if (m_parent) {
        // With version 7 and an own count of 2 the parent is checked against 5, and the climb ends
        // at the first ancestor whose cache matches.
        m_parent->refreshWorld(version - m_poseVersion);
        m_worldPosition = m_parent->m_worldMatrix.multiplyPoint3x4(m_localPosition);
        // Normalised so that rounding errors do not build up along a deep chain.
        m_worldRotation = (m_parent->m_worldRotation * m_localRotation).normalized();
        // Multiplied per axis without regard to rotation, so the matrix below carries no shear.
        m_worldScale = Vec3::scale(m_parent->m_worldScale, m_localScale);
    } else {
        m_worldPosition = m_localPosition;
        m_worldRotation = m_localRotation;
        m_worldScale = m_localScale;
    }
    m_worldMatrix = Mat4::trs(m_worldPosition, m_worldRotation, m_worldScale);
    m_worldVersion = version;
}

void Object::setLocalPosition(const Vec3& p) {
    m_localPosition = p;
    markWorldDirty();
}
void Object::setLocalRotation(const Quat& q) {
    m_localRotation = q.normalized();
    markWorldDirty();
}
void Object::setLocalScale(const Vec3& s) {
    m_localScale = s;
    markWorldDirty();
}

Vec3 Object::position() const {
    updateWorld();
    return m_worldPosition;
}
Quat Object::rotation() const {
    updateWorld();
    return m_worldRotation;
}
Vec3 Object::lossyScale() const {
    updateWorld();
    return m_worldScale;
}
const Mat4& Object::localToWorldMatrix() const {
    updateWorld();
    return m_worldMatrix;
}

void Object::setPosition(const Vec3& p) {
    if (m_parent)
        m_localPosition = m_parent->inverseTransformPoint(p);
    else
        m_localPosition = p;
    markWorldDirty();
}

void Object::setRotation(const Quat& q) {
    if (m_parent)
        m_localRotation = (Quat::inverse(m_parent->rotation()) * q).normalized();
    else
        m_localRotation = q.normalized();
    markWorldDirty();
}

void Object::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}

Vec3 Object::transformPoint(const Vec3& local) const { return localToWorldMatrix().multiplyPoint3x4(local); }

// Undoes offset, rotation and scale in that order: unrotated, with origin 1 and scale 2, world 7
// gives (7 - 1) / 2 = 3. An axis with zero scale gives 0.
Vec3 Object::inverseTransformPoint(const Vec3& world) const {
    updateWorld();
    const Vec3 d = Quat::inverse(m_worldRotation) * (world - m_worldPosition);
    const Vec3& s = m_worldScale;
    return Vec3(s.x != 0 ? d.x / s.x : 0.0f, s.y != 0 ? d.y / s.y : 0.0f, s.z != 0 ? d.z / s.z : 0.0f);
}

// Directions are only rotated and keep their length; the vector versions below also apply scale.
// Neither uses the position.
Vec3 Object::transformDirection(const Vec3& local) const { return rotation() * local; }
Vec3 Object::inverseTransformDirection(const Vec3& world) const { return Quat::inverse(rotation()) * world; }
Vec3 Object::transformVector(const Vec3& local) const { return rotation() * Vec3::scale(lossyScale(), local); }
Vec3 Object::inverseTransformVector(const Vec3& world) const {
    const Vec3 d = Quat::inverse(rotation()) * world;
    const Vec3 s = lossyScale();
    return Vec3(s.x != 0 ? d.x / s.x : 0.0f, s.y != 0 ? d.y / s.y : 0.0f, s.z != 0 ? d.z / s.z : 0.0f);
}

void Object::translate(const Vec3& delta, bool worldSpace) {
    setPosition(position() + (worldSpace ? delta : transformDirection(delta)));
}

void Object::rotate(const Vec3& eulerDegrees, bool worldSpace) {
    const Quat r = Quat::euler(eulerDegrees);
    // A world turn multiplies on the left of the world rotation; a local one multiplies on the
    // right, turning about the object's own axes.
    if (worldSpace)
        setRotation(r * rotation());
    else
        setLocalRotation(m_localRotation * r);
}

void Object::lookAt(const Vec3& worldTarget, const Vec3& worldUp) {
    const Vec3 dir = worldTarget - position();
    // Closer than 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    setRotation(Quat::lookRotation(dir, worldUp));
}

// ---- components -----------------------------------------------------------

Component* Object::addComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    // Set before the runtime hears of the component, because object() dereferences this pointer.
    component->m_object = this;
    Component* raw = component.get();
    m_components.push_back(std::move(component));
    if (Runtime* rt = Runtime::currentOrNull()) rt->onComponentAdded(*raw);
    return raw;
}

Component* Object::addComponentByName(std::string_view typeName) {
    std::unique_ptr<Component> c = TypeRegistry::instance().createComponent(typeName);
    if (!c) return nullptr;
    return addComponent(std::move(c));
}

int Object::indexOf(const Component* component) const {
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].get() == component) return static_cast<int>(i);
    return -1;
}

// Erasing the owning pointer destroys the component at once, so the caller's pointer is invalid
// afterwards.
void Object::removeComponentInternal(Component* component) {
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [&](const auto& c) { return c.get() == component; });
    if (it != m_components.end()) m_components.erase(it);
}

// Frees nothing: Refs to these objects read missing at once, while the memory stays with its
// owners. Components are not marked here.
void Object::markDestroyedTree() {
    markDead();
    for (auto& child : m_children) child->markDestroyedTree();
}

} // namespace platform
