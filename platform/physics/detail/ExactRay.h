#pragma once
// Exact ray tests for boxes, spheres and capsules. The engine's general ray
// test iterates toward the surface and can be off by centimetres on large
// boxes, which a suspension would feel as bumps.

#include "platform/physics/detail/WorldImpl.h"

namespace platform::physics_detail {

// The shape's world transform (own object, or body × compound child).
bool worldTransformOf(const ColliderEntry& e, btTransform& out);

// True when e's shape is a primitive handled here; then hit tells whether the
// segment from -> to enters it (fraction 0..1 along the segment, outward normal).
bool exactRay(const ColliderEntry& e, const btVector3& from, const btVector3& to, bool& hit, float& fraction, btVector3& normal);

} // namespace platform::physics_detail

namespace platform::physics_detail {

// Ray callback that tests primitive colliders exactly and leaves the other
// shapes (hulls, meshes, height fields) to the engine. Subclasses choose
// which colliders count and what a hit does.
struct ExactRayCallback : btCollisionWorld::RayResultCallback {
    ExactRayCallback(const WorldImpl& w, const btVector3& from, const btVector3& to) : world(w), rayFrom(from), rayTo(to) {}
    const WorldImpl& world;
    btVector3 rayFrom, rayTo;

    virtual bool acceptObject(const ObjectTag& tag) const = 0;
    virtual bool accept(const ColliderEntry& e) const = 0;
    // Returns the fraction the ray is cut to.
    virtual float record(ColliderEntry& e, float fraction, const btVector3& normal, const btCollisionObject* object) = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override;
};

} // namespace platform::physics_detail
