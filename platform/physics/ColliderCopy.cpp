/*
 * Tries box, sphere, capsule and mesh in that order; the first type the source can be cast to
 * decides which component is added to the target. A per-type lambda fills in the shape, then
 * copyAs adds the settings common to all four.
 */
#include "platform/physics/ColliderCopy.h"

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"

namespace platform {

namespace {
template <class T, class Fill>
Collider* copyAs(const Collider& source, Object& target, Fill fill) {
    const T* typed = dynamic_cast<const T*>(&source);
    // Returning before addComponent leaves the target untouched on a mismatch, so copyCollider can
    // go on to the next type.
    if (!typed) return nullptr;
    T* copy = target.addComponent<T>();
    fill(*typed, *copy);
    copy->setTrigger(source.isTrigger());
    copy->setSharedMaterial(source.sharedMaterial());
    copy->excludeLayers = source.excludeLayers;
    return copy;
}
} // namespace

Collider* copyCollider(const Collider& source, Object& target) {
    if (Collider* c = copyAs<BoxCollider>(source, target, [](const BoxCollider& s, BoxCollider& d) {
            d.center = s.center;
            d.size = s.size;
        }))
        return c;
    if (Collider* c = copyAs<SphereCollider>(source, target, [](const SphereCollider& s, SphereCollider& d) {
            d.center = s.center;
            d.radius = s.radius;
        }))
        return c;
    if (Collider* c = copyAs<CapsuleCollider>(source, target, [](const CapsuleCollider& s, CapsuleCollider& d) {
            d.center = s.center;
            d.radius = s.radius;
            d.height = s.height;
            d.direction = s.direction;
        }))
        return c;
    return copyAs<MeshCollider>(source, target, [](const MeshCollider& s, MeshCollider& d) {
        d.convex = s.convex;
        d.vertices = s.vertices;
        d.triangles = s.triangles;
        // Called once both arrays are in place, since they are written directly as fields.
        d.markMeshChanged();
    });
}

} // namespace platform
