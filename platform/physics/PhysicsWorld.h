#pragma once
// The physics world of one scene (Scene::system<PhysicsWorld>()), stepped by
// the runtime loop once per fixed step after the components' physics step:
//   1. apply pending changes (new or removed colliders, bodies, joints,
//      changed shapes) and push poses that game code set on objects;
//   2. wheels: ground tests, suspension, tyres (sub-stepped);
//   3. one simulation step;
//   4. write body poses back to their objects;
//   5. deliver contact and trigger enter/stay/exit per collider pair, in the
//      order of the pair's collider creation, to every component (enabled
//      or not) of the objects of each side: the body's object, then the
//      collider's own. A contact needs a dynamic body on one side, a trigger
//      pair a body on one side. Disabling, deactivating or destroying a
//      collider sends the exits of its pairs at once.
// Queries see the world as of the last step or syncTransforms(), plus
// colliders added since. Contact points closer than 1 cm count as touching.
// The layer collision matrix and ignored pairs belong to this world.

#include "platform/core/Layers.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

namespace physics_detail {
struct WorldImpl;
}

class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld& of(Scene& scene);
    static PhysicsWorld& active(); // world of the active scene

    Vec3 gravity() const;                // m/s², default (0, -9.81, 0)
    void setGravity(const Vec3& g);
    bool queriesHitTriggers() const { return m_queriesHitTriggers; }
    void setQueriesHitTriggers(bool hit) { m_queriesHitTriggers = hit; }

    // ---- queries (first hit / all hits sorted by distance) -------------
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = math::INF,
                 uint32_t layerMask = Layers::kDefaultRaycastMask,
                 TriggerInteraction triggers = TriggerInteraction::Ignore) const;
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = math::INF,
                 uint32_t layerMask = Layers::kDefaultRaycastMask,
                 TriggerInteraction triggers = TriggerInteraction::Ignore) const {
        return raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
    }
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = math::INF,
                                       uint32_t layerMask = Layers::kDefaultRaycastMask,
                                       TriggerInteraction triggers = TriggerInteraction::Ignore) const;
    bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                    float maxDistance = math::INF, uint32_t layerMask = Layers::kDefaultRaycastMask,
                    TriggerInteraction triggers = TriggerInteraction::Ignore) const;
    std::vector<RaycastHit> sphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                          float maxDistance = math::INF,
                                          uint32_t layerMask = Layers::kDefaultRaycastMask,
                                          TriggerInteraction triggers = TriggerInteraction::Ignore) const;
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                         uint32_t layerMask = Layers::kDefaultRaycastMask,
                                         TriggerInteraction triggers = TriggerInteraction::Ignore) const;
    std::vector<Collider*> overlapBox(const Vec3& center, const Vec3& halfExtents,
                                      const Quat& rotation = Quat::identity(),
                                      uint32_t layerMask = Layers::kDefaultRaycastMask,
                                      TriggerInteraction triggers = TriggerInteraction::Ignore) const;
    bool checkSphere(const Vec3& center, float radius, uint32_t layerMask = Layers::kDefaultRaycastMask,
                     TriggerInteraction triggers = TriggerInteraction::Ignore) const;
    // Whether two colliders overlap at the poses the world holds (those of the
    // last step or syncTransforms, as for the other queries); when they do, the
    // unit direction to move a out of b and the depth (m, > 0). False for a
    // collider that is not in this world.
    bool computePenetration(const Collider& a, const Collider& b, Vec3& direction, float& distance) const;

    // ---- filtering ----------------------------------------------------
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool getIgnoreLayerCollision(int a, int b) const;
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool getIgnoreCollision(const Collider& a, const Collider& b) const;

    // Pushes object poses (and pending changes) to the physics world now.
    void syncTransforms();

    // ---- scene system -------------------------------------------------
    // Rigid-body interpolation: each frame, bodies set to Interpolate show
    // the pose between their last two steps at the fraction of a step the
    // clock has run past the last one (Extrapolate: the last pose carried on
    // by the body's velocities); before the next step (or syncTransforms)
    // the objects are put back on their physics poses. Moving such an object
    // from game code is a teleport as for any body.
    void beforePhysicsStep() override;
    void frame(float dt) override;
    void physicsStep(float dt) override;
    void onObjectRemoved(Object& object) override;

    Scene& scene() const { return m_scene; }
    physics_detail::WorldImpl& impl() const { return *m_impl; }
    uint64_t stepCount() const { return m_stepCount; }

private:
    TriggerInteraction resolve(TriggerInteraction t) const;

    Scene& m_scene;
    std::unique_ptr<physics_detail::WorldImpl> m_impl;
    bool m_queriesHitTriggers = true;
    uint64_t m_stepCount = 0;
};

// Free functions for game code, forwarding to PhysicsWorld::active().
namespace Physics {
Vec3 gravity();
void setGravity(const Vec3& g);
bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = math::INF,
             uint32_t layerMask = Layers::kDefaultRaycastMask, TriggerInteraction triggers = TriggerInteraction::Ignore);
bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = math::INF,
             uint32_t layerMask = Layers::kDefaultRaycastMask, TriggerInteraction triggers = TriggerInteraction::Ignore);
bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = math::INF,
             uint32_t layerMask = Layers::kDefaultRaycastMask, TriggerInteraction triggers = TriggerInteraction::Ignore);
std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = math::INF,
                                   uint32_t layerMask = Layers::kDefaultRaycastMask,
                                   TriggerInteraction triggers = TriggerInteraction::Ignore);
bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                float maxDistance = math::INF, uint32_t layerMask = Layers::kDefaultRaycastMask,
                TriggerInteraction triggers = TriggerInteraction::Ignore);
std::vector<RaycastHit> sphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                      float maxDistance = math::INF, uint32_t layerMask = Layers::kDefaultRaycastMask,
                                      TriggerInteraction triggers = TriggerInteraction::Ignore);
std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t layerMask = Layers::kDefaultRaycastMask,
                                     TriggerInteraction triggers = TriggerInteraction::Ignore);
std::vector<Collider*> overlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation = Quat::identity(),
                                  uint32_t layerMask = Layers::kDefaultRaycastMask,
                                  TriggerInteraction triggers = TriggerInteraction::Ignore);
bool checkSphere(const Vec3& center, float radius, uint32_t layerMask = Layers::kDefaultRaycastMask,
                 TriggerInteraction triggers = TriggerInteraction::Ignore);
bool computePenetration(const Collider& a, const Collider& b, Vec3& direction, float& distance);
void ignoreLayerCollision(int a, int b, bool ignore = true);
bool getIgnoreLayerCollision(int a, int b);
void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
void syncTransforms();
} // namespace Physics

} // namespace platform
