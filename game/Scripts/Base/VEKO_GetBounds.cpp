/*
 * Measures an object tree by its colliders. The centre and box queries take the tree as it stands
 * and count active shapes only, while the two size queries include inactive ones and first turn
 * the object to identity, since an axis-aligned box grows as its contents rotate.
 */
#include "Base/VEKO_GetBounds.h"

#include "platform/physics/Collider.h"

#include <algorithm>
#include <optional>

namespace {

std::optional<platform::Bounds> unionOfShapes(platform::Object& obj, bool activeOnly) {
    // Empty until the first shape is met; starting from a default box instead would pull its
    // centre into the union.
    std::optional<platform::Bounds> total;
    for (platform::Collider* c : obj.getComponentsInChildren<platform::Collider>(!activeOnly)) {
        if (c->isTrigger()) continue;
        if (activeOnly && !c->isActiveAndEnabled()) continue;
        const platform::Bounds b = c->bounds();
        if (total)
            total->encapsulate(b);
        else
            total = b;
    }
    return total;
}

// Runs fn with obj's world rotation at identity, then restores it.
template <class Fn>
auto unrotated(platform::Object& obj, Fn fn) {
    const platform::Quat saved = obj.rotation();
    obj.setRotation(platform::Quat::identity());
    // Has to be evaluated before the rotation is restored.
    auto result = fn();
    obj.setRotation(saved);
    return result;
}

} // namespace

platform::Vec3 VEKO_GetBounds::GetBoundsCenter(platform::Object& obj) {
    const std::optional<platform::Bounds> total = unionOfShapes(obj, true);
    return total ? total->center : platform::Vec3::zero();
}

bool VEKO_GetBounds::GetBounds(platform::Object& obj, platform::Bounds& out) {
    const std::optional<platform::Bounds> total = unionOfShapes(obj, true);
    if (total) out = *total;
    return total.has_value();
}

float VEKO_GetBounds::MaxBoundsExtent(platform::Object& obj) {
    return unrotated(obj, [&obj] {
        const std::optional<platform::Bounds> total = unionOfShapes(obj, false);
        if (!total) return 0.0f;
        const platform::Vec3 e = total->extents;
        // A union of size 2 x 1.5 x 4.5 has half-extents 1, 0.75 and 2.25, so the result is 2.25.
        return std::max(e.x, std::max(e.y, e.z));
    });
}

platform::MeshCollider* VEKO_GetBounds::GetBiggestMesh(platform::Object& obj) {
    return unrotated(obj, [&obj] {
        platform::MeshCollider* biggest = nullptr;
        // Below any real length, so a mesh with a zero diagonal can still be chosen.
        float longest = -1.0f;
        for (platform::MeshCollider* mesh : obj.getComponentsInChildren<platform::MeshCollider>(true)) {
            const float diagonal = mesh->bounds().size().magnitude();
            if (diagonal > longest) {
                longest = diagonal;
                biggest = mesh;
            }
        }
        return biggest;
    });
}
