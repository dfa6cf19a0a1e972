#pragma once
// Collision shapes. A collider belongs to the nearest enabled Rigidbody on
// its object or an ancestor (all colliders of one body form one compound
// shape); without one it is static. Enabling adds it to the scene's physics
// world, disabling removes it (a trigger then sends its exits).
//
// Shape fields (center, size, radius, ...) are in the collider object's local
// space and scaled by its lossy scale; changes are picked up at the next
// physics step or query. Mesh data is compared by size only: call
// markMeshChanged() after editing vertices in place.

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

#include <cstdint>
#include <vector>

namespace platform {

class PhysicsMaterial;
class PhysicsWorld;
namespace physics_detail {
struct ShapeDesc;
struct ColliderEntry;
} // namespace physics_detail

class Collider : public Component {
    PLATFORM_COMPONENT(Collider)
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return m_isTrigger; }
    void setTrigger(bool trigger);
    PhysicsMaterial* sharedMaterial() const { return m_material; }
    void setSharedMaterial(PhysicsMaterial* material);

    // World axis-aligned bounds of the shape.
    virtual Bounds bounds() const = 0;
    // Nearest point of the shape to p (p itself when inside). Exact for
    // boxes, spheres, capsules and convex meshes; triangle meshes search
    // their triangles; terrains use their bounds.
    virtual Vec3 closestPoint(const Vec3& p) const = 0;
    Vec3 closestPointOnBounds(const Vec3& p) const { return bounds().closestPoint(p); }
    // The body this collider moves with (nearest enabled Rigidbody up the tree), or nullptr.
    Rigidbody* attachedRigidbody() const;

    uint32_t excludeLayers = 0; // layer bits this collider never touches

    void onEnable() override;
    void onDisable() override;

    // Engine internals.
    virtual void describe(physics_detail::ShapeDesc& out) const = 0;
    virtual bool isWheel() const { return false; }
    physics_detail::ColliderEntry* entry() const { return m_entry; }
    void attachEntry(physics_detail::ColliderEntry* entry, PhysicsWorld* world);
    void detachEntry();
    PhysicsWorld* world() const { return m_world; }

protected:
    // World transform of the collider's local frame without scale, and the scale.
    void worldFrame(Vec3& position, Quat& rotation, Vec3& scale) const;
    void markShapeChanged();

private:
    bool m_isTrigger = false;
    PhysicsMaterial* m_material = nullptr;
    PhysicsWorld* m_world = nullptr;
    physics_detail::ColliderEntry* m_entry = nullptr;
};

class BoxCollider : public Collider {
    PLATFORM_COMPONENT(BoxCollider)
public:
    Vec3 center;                  // local (m)
    Vec3 size = Vec3(1, 1, 1);    // full edge lengths, local (m)

    Bounds bounds() const override;
    Vec3 closestPoint(const Vec3& p) const override;
    void describe(physics_detail::ShapeDesc& out) const override;
};

class SphereCollider : public Collider {
    PLATFORM_COMPONENT(SphereCollider)
public:
    Vec3 center;          // local (m)
    float radius = 0.5f;  // m, scaled by the largest scale axis

    Bounds bounds() const override;
    Vec3 closestPoint(const Vec3& p) const override;
    void describe(physics_detail::ShapeDesc& out) const override;
};

class CapsuleCollider : public Collider {
    PLATFORM_COMPONENT(CapsuleCollider)
public:
    Vec3 center;          // local (m)
    float radius = 0.5f;  // m
    float height = 2.0f;  // total length including both caps (m)
    int direction = 1;    // long axis: 0 x, 1 y, 2 z

    Bounds bounds() const override;
    Vec3 closestPoint(const Vec3& p) const override;
    void describe(physics_detail::ShapeDesc& out) const override;

private:
    void segment(Vec3& a, Vec3& b, float& r) const; // world axis end points and radius
};

class MeshCollider : public Collider {
    PLATFORM_COMPONENT(MeshCollider)
public:
    // Convex: the hull of the vertices (may ride on a dynamic body).
    // Not convex: the triangle mesh (static or kinematic only; on a dynamic
    // body it falls back to the hull with a warning).
    bool convex = false;
    std::vector<Vec3> vertices;  // local (m)
    std::vector<int> triangles;  // three vertex indices per triangle

    void markMeshChanged() { ++m_meshVersion; markShapeChanged(); }
    uint64_t meshVersion() const { return m_meshVersion; }

    Bounds bounds() const override;
    Vec3 closestPoint(const Vec3& p) const override;
    void describe(physics_detail::ShapeDesc& out) const override;

private:
    uint64_t m_meshVersion = 0;
};

} // namespace platform
