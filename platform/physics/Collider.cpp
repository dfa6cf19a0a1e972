/*
 * Gives each collision shape its world bounds, its nearest point to a given point and a
 * local-space description for the physics world. Enabling a collider hands it to the world of its
 * scene, which ties the two together through attachEntry; while that link stands, shape changes
 * raise a dirty flag there instead of rebuilding at once. Bounds and nearest points are computed
 * afresh from the object's current transform, so they do not wait for a physics step.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/Geometry.h"
#include "platform/physics/detail/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace platform {

using physics_detail::ShapeDesc;
using physics_detail::ShapeKind;

namespace {
float maxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
Vec3 absVec(const Vec3& v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
} // namespace

Object* RaycastHit::object() const { return collider ? &collider->object() : nullptr; }

// ---- Collider -----------------------------------------------------------------

Collider::Collider() = default;

Collider::~Collider() {
    // A collider can be destroyed while still registered, and the world must not keep a pointer to
    // it. The derived shape is already gone at this point, so the removal must not call the pure
    // virtual functions such as describe() or bounds().
    if (m_world) m_world->impl().removeCollider(*this, false);
}

void Collider::setTrigger(bool trigger) {
    // Setting the same value again leaves the world's structure flag alone.
    if (trigger == m_isTrigger) return;
    m_isTrigger = trigger;
    markShapeChanged();
}

void Collider::setSharedMaterial(PhysicsMaterial* material) { m_material = material; }

// While registered, the answer comes from the world's entry, and a static one gives nullptr.
// Otherwise the object and its ancestors are searched, nearest first.
Rigidbody* Collider::attachedRigidbody() const {
    if (m_world) {
        // Must come before m_entry is read, so that pending structure changes are applied to the
        // entry first.
        m_world->impl().refresh();
        if (m_entry && m_entry->body && !m_entry->staticOnly) return m_entry->body->rb;
        return nullptr;
    }
    for (const Object* o = &object(); o; o = o->parent())
        if (Rigidbody* rb = o->getComponent<Rigidbody>()) return rb;
    return nullptr;
}

void Collider::onEnable() {
    // An object outside a scene has no world to join, so the collider stays unregistered and
    // m_world stays null.
    if (Scene* scene = object().scene()) PhysicsWorld::of(*scene).impl().addCollider(*this);
}

void Collider::onDisable() {
    if (m_world) m_world->impl().removeCollider(*this, true);
}

void Collider::attachEntry(physics_detail::ColliderEntry* entry, PhysicsWorld* world) {
    m_entry = entry;
    m_world = world;
}

void Collider::detachEntry() {
    m_entry = nullptr;
    m_world = nullptr;
}

void Collider::worldFrame(Vec3& position, Quat& rotation, Vec3& scale) const {
    position = object().position();
    rotation = object().rotation();
    scale = object().lossyScale();
}

void Collider::markShapeChanged() {
    // Without a world there is nothing to mark; the current shape is described when the collider
    // is added later.
    if (m_world) m_world->impl().structureDirty = true;
}

// ---- Box ------------------------------------------------------------------------

Bounds BoxCollider::bounds() const {
    Vec3 p, s;
    Quat q;
    worldFrame(p, q, s);
    const Vec3 c = object().transformPoint(center);
    // Absolute values keep the half edges non-negative under a mirrored scale.
    const Vec3 h = Vec3::scale(absVec(size), absVec(s)) * 0.5f;
    const Vec3 ax = q * Vec3(h.x, 0, 0), ay = q * Vec3(0, h.y, 0), az = q * Vec3(0, 0, h.z);
    // Each world extent sums how far the three rotated half edges reach along that axis. A cube of
    // size 2 turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 in x and z, and 1 in y.
    const Vec3 e(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                 std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

Vec3 BoxCollider::closestPoint(const Vec3& point) const {
    Vec3 p, s;
    Quat q;
    worldFrame(p, q, s);
    const Vec3 c = object().transformPoint(center);
    const Vec3 h = Vec3::scale(absVec(size), absVec(s)) * 0.5f;
    // In the box's own axes the search is a clamp per axis: with half edges (1, 1, 1), local (3,
    // 0.5, -2) becomes (1, 0.5, -1). A point inside is left as it is, apart from rounding.
    const Vec3 local = Quat::inverse(q) * (point - c);
    const Vec3 clamped(math::clamp(local.x, -h.x, h.x), math::clamp(local.y, -h.y, h.y), math::clamp(local.z, -h.z, h.z));
    return c + q * clamped;
}

void BoxCollider::describe(ShapeDesc& out) const {
    out.kind = ShapeKind::Box;
    out.center = center;
    out.size = size;
}

// ---- Sphere ---------------------------------------------------------------------

Bounds SphereCollider::bounds() const {
    // The largest scale axis counts, so the shape stays a sphere: radius 0.5 under scale (1, 3, 2)
    // gives 1.5.
    const float r = std::fabs(radius) * maxAbs(object().lossyScale());
    Bounds b;
    b.center = object().transformPoint(center);
    b.extents = Vec3(r, r, r);
    return b;
}

Vec3 SphereCollider::closestPoint(const Vec3& point) const {
    const float r = std::fabs(radius) * maxAbs(object().lossyScale());
    const Vec3 c = object().transformPoint(center);
    const Vec3 d = point - c;
    const float len = d.magnitude();
    // Also covers a point exactly at the centre, so the division below never sees a zero length.
    if (len <= r) return point;
    return c + d * (r / len);
}

void SphereCollider::describe(ShapeDesc& out) const {
    out.kind = ShapeKind::Sphere;
    out.center = center;
    out.radius = radius;
}

// ---- Capsule --------------------------------------------------------------------

void CapsuleCollider::segment(Vec3& a, Vec3& b, float& r) const {
    const Vec3 s = absVec(object().lossyScale());
    // A direction outside 0 to 2 is treated as y, which also keeps the index into the scale valid.
    const int axis = direction < 0 || direction > 2 ? 1 : direction;
    const float other = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
    r = std::fabs(radius) * other;
    // The height includes the caps, so the radius comes off each half. With radius 0.5, height 2
    // and scale (1, 3, 2) along y, r is 1 and half is 3 - 1 = 2. A height below two radii gives 0,
    // which leaves a sphere.
    const float half = std::max(0.0f, std::fabs(height) * s[axis] * 0.5f - r);
    Vec3 localAxis;
    localAxis[axis] = 1.0f;
    const Vec3 dir = object().rotation() * localAxis;
    const Vec3 c = object().transformPoint(center);
    a = c - dir * half;
    b = c + dir * half;
}

Bounds CapsuleCollider::bounds() const {
    Vec3 a, b;
    float r;
    segment(a, b, r);
    Bounds out;
    out.setMinMax(Vec3::min(a, b) - Vec3(r, r, r), Vec3::max(a, b) + Vec3(r, r, r));
    return out;
}

Vec3 CapsuleCollider::closestPoint(const Vec3& point) const {
    Vec3 a, b;
    float r;
    segment(a, b, r);
    const Vec3 c = physics_detail::closestOnSegment(point, a, b);
    const Vec3 d = point - c;
    const float len = d.magnitude();
    if (len <= r) return point;
    return c + d * (r / len);
}

void CapsuleCollider::describe(ShapeDesc& out) const {
    out.kind = ShapeKind::Capsule;
    out.center = center;
    out.radius = radius;
    out.height = height;
    out.direction = direction;
}

// ---- Mesh -----------------------------------------------------------------------

Bounds MeshCollider::bounds() const {
    const Mat4& m = object().localToWorldMatrix();
    Bounds b;
    if (vertices.empty()) {
        b.center = object().position();
        return b;
    }
    // Starts from a real vertex, so the box does not stretch to the origin. Vertices that no
    // triangle uses count as well.
    Vec3 mn = m.multiplyPoint3x4(vertices[0]), mx = mn;
    for (const Vec3& v : vertices) {
        const Vec3 w = m.multiplyPoint3x4(v);
        mn = Vec3::min(mn, w);
        mx = Vec3::max(mx, w);
    }
    b.setMinMax(mn, mx);
    return b;
}

Vec3 MeshCollider::closestPoint(const Vec3& point) const {
    if (vertices.empty()) return object().position();
    const Mat4& m = object().localToWorldMatrix();
    std::vector<Vec3> world;
    world.reserve(vertices.size());
    // Every vertex is transformed on each call, so the cost grows with the mesh even for a single
    // query.
    for (const Vec3& v : vertices) world.push_back(m.multiplyPoint3x4(v));
    if (convex) return physics_detail::closestOnHull(point, world);
    // This first vertex is the answer when no triangle is usable.
    Vec3 best = world[0];
    float bestSq = math::INF;
    // Stops before an incomplete last triple: with 7 indices, two triangles are searched and the
    // last index is ignored.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int ia = triangles[i], ib = triangles[i + 1], ic = triangles[i + 2];
        const int n = static_cast<int>(world.size());
        if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
        const Vec3 c = physics_detail::closestOnTriangle(point, world[ia], world[ib], world[ic]);
        const float sq = (c - point).sqrMagnitude();
        if (sq < bestSq) {
            bestSq = sq;
            best = c;
        }
    }
    return best;
}

void MeshCollider::describe(ShapeDesc& out) const {
    out.kind = convex ? ShapeKind::ConvexMesh : ShapeKind::TriangleMesh;
    // The description borrows these arrays rather than copying them, so it must not be used after
    // the collider is gone. The counts reveal a change of size; an edit in place shows only in the
    // version.
    out.vertices = &vertices;
    out.triangles = &triangles;
    out.vertexCount = vertices.size();
    out.indexCount = triangles.size();
    out.version = m_meshVersion;
}

// ---- registration -----------------------------------------------------------

PLATFORM_REGISTER_COMPONENT(Collider, Component) {
    // Goes through the setter, so a change made by property name also marks the world's structure
    // dirty.
    t.property("isTrigger", &Collider::isTrigger, &Collider::setTrigger);
    t.property("sharedMaterial", &Collider::sharedMaterial, &Collider::setSharedMaterial);
    t.field("excludeLayers", &Collider::excludeLayers);
}

PLATFORM_REGISTER_COMPONENT(BoxCollider, Collider) {
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
}

PLATFORM_REGISTER_COMPONENT(SphereCollider, Collider) {
    t.field("center", &SphereCollider::center);
    t.field("radius", &SphereCollider::radius);
}

PLATFORM_REGISTER_COMPONENT(CapsuleCollider, Collider) {
    t.field("center", &CapsuleCollider::center);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
}

PLATFORM_REGISTER_COMPONENT(MeshCollider, Collider) {
    t.field("convex", &MeshCollider::convex);
    // Registered as plain members, so writing them this way does not raise m_meshVersion; a
    // same-size edit still needs markMeshChanged().
    t.field("vertices", &MeshCollider::vertices);
    t.field("triangles", &MeshCollider::triangles);
}

} // namespace platform
