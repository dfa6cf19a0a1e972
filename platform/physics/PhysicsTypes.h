#pragma once
// Small value types shared by the physics API: force modes, query hits and
// contact records.

#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace platform {

class Collider;
class Rigidbody;
class Object;

// How addForce and friends interpret their vector.
enum class ForceMode {
    Force,         // N (or N·m), spread over the next step, mass-dependent
    Acceleration,  // m/s² (or rad/s²), spread over the next step, mass-independent
    Impulse,       // N·s (or N·m·s), applied at once, mass-dependent
    VelocityChange // m/s (or rad/s), applied at once, mass-independent
};

// Stored per body. Poses reach objects once per physics step; frame-level
// smoothing needs a per-frame hook the scene systems do not have yet.
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

// Whether a query reports trigger colliders. UseGlobal follows
// PhysicsWorld::queriesHitTriggers().
enum class TriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vec3 point;                    // world hit point (m)
    Vec3 normal;                   // world surface normal at the hit, unit
    float distance = 0;            // from the query origin along the direction (m)
    Collider* collider = nullptr;  // collider hit
    Rigidbody* rigidbody = nullptr; // its body, nullptr for a static collider
    Object* object() const;        // the collider's object
};

struct ContactPoint {
    Vec3 point;                      // world contact point (m)
    Vec3 normal;                     // unit, pointing toward this collider (the way it is pushed)
    float separation = 0;            // signed distance (m), negative when penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A spring toward a target. Wheel suspension: spring N/m, damper N·s/m,
// targetPosition 0..1 of the travel (0 = fully extended). Hinge: spring
// N·m/rad, damper N·m·s/rad, targetPosition in degrees.
struct JointSpring {
    float spring = 35000.0f;
    float damper = 4500.0f;
    float targetPosition = 0.5f;
};

// One collider pair seen from one side. Pointers are valid during delivery.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Object* object = nullptr;        // the other collider's object
    Rigidbody* rigidbody = nullptr;  // the other collider's body, nullptr when static
    std::vector<ContactPoint> contacts;
    Vec3 impulse;                    // N·s, total normal impulse on this side during the step
    Vec3 relativeVelocity;           // m/s, other's velocity minus this side's at the first contact, before the step
};

} // namespace platform
