#pragma once
// A simulated body. Its collision shape is the set of colliders on its
// object and on descendants down to (not into) the next Rigidbody; wheels
// (WheelCollider) under it act on it as suspension and tyres.
//
// Frames: the body's pose is its object's world position and rotation
// (scale is not simulated). centerOfMass() is in that frame. Before each
// physics step a pose set on the object by game code is pushed to the
// body (a teleport that keeps the velocity); after the step the body's pose
// is written back to the object.

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {

class PhysicsWorld;
namespace physics_detail {
struct BodyEntry;
struct WorldImpl;
} // namespace physics_detail

class Rigidbody : public Component {
    PLATFORM_COMPONENT(Rigidbody)
public:
    Rigidbody();
    ~Rigidbody() override;

    // ---- mass ---------------------------------------------------------
    static constexpr float kMaxMass = 1.0e6f;     // kg, the heaviest body data may give
    float mass() const { return m_mass; }         // kg
    // A mass that is not a finite number above 0 is refused with a log line
    // (the body keeps its mass).
    void setMass(float kg);
    // Data view ("mass"): a data file whose mass is not a number in
    // (0, kMaxMass] logs the file and field and marks the body rejected;
    // whoever spawns from that data refuses it.
    struct MassSetting {
        float kg = 1.0f;
        bool valid = true;
    };
    MassSetting massSetting() const { return {m_mass, !m_massRejected}; }
    void setMassSetting(MassSetting setting);
    bool massRejected() const { return m_massRejected; }
    Vec3 centerOfMass() const;                     // body frame (m); from the colliders unless set
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();                      // back to the colliders' volume centroid
    bool centerOfMassSet() const { return m_comSet; }
    Vec3 worldCenterOfMass() const;
    Vec3 inertiaTensor() const;                    // diagonal in the body frame (kg·m²), from the colliders
    // Data view ("centerOfMass"): NaN components while it comes from the colliders.
    Vec3 centerOfMassSetting() const;
    void setCenterOfMassSetting(Vec3 local);

    // ---- damping ------------------------------------------------------
    float drag() const { return m_drag; }               // linear damping (1/s): dv/dt = -drag·v
    void setDrag(float perSecond);
    float angularDrag() const { return m_angularDrag; } // angular damping (1/s)
    void setAngularDrag(float perSecond);
    float maxAngularVelocity() const { return m_maxAngularVelocity; } // rad/s cap, applied every step
    void setMaxAngularVelocity(float radPerSec);

    // ---- state --------------------------------------------------------
    Vec3 velocity() const;                  // m/s, world, of the centre of mass
    void setVelocity(const Vec3& mps);
    Vec3 angularVelocity() const;           // rad/s, world
    void setAngularVelocity(const Vec3& radPerSec);
    Vec3 getPointVelocity(const Vec3& worldPoint) const; // m/s
    Vec3 position() const;                  // body pose (the object's origin), m
    Quat rotation() const;

    bool isKinematic() const { return m_kinematic; }
    void setKinematic(bool kinematic);
    bool useGravity() const { return m_useGravity; }
    void setUseGravity(bool use);
    RigidbodyInterpolation interpolation() const { return m_interpolation; }
    void setInterpolation(RigidbodyInterpolation mode) { m_interpolation = mode; }

    // ---- forces (wake the body) -------------------------------------------
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    // A blast at `center` pushing the centre of mass away from a point
    // `upwardsModifier` m below the centre (a positive value lifts the body).
    // Falloff: linear in the distance d from the centre to the centre of mass,
    // force × (1 - d / radius), nothing at or beyond `radius`; radius <= 0 means
    // full force at any distance. Units follow `mode` (Impulse: N·s).
    void addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);
    // The part of `force` that reaches a centre of mass at distance d (m).
    static float ExplosionFalloff(float force, float distance, float radius);

    // ---- moving -------------------------------------------------------
    // Kinematic: target pose reached during the next step (contacts see the
    // motion). Dynamic: a teleport.
    void movePosition(const Vec3& position);
    void moveRotation(const Quat& rotation);
    // Places body and object at once; velocities are kept.
    void teleport(const Vec3& position, const Quat& rotation);

    // ---- sleeping -----------------------------------------------------
    void sleep();
    void wakeUp();
    bool isSleeping() const;

    // ---- life cycle ---------------------------------------------------
    void onEnable() override;
    void onDisable() override;

    // Engine internals.
    physics_detail::BodyEntry* entry() const { return m_entry; }
    void attachEntry(physics_detail::BodyEntry* entry, PhysicsWorld* world);
    void detachEntry();
    Vec3 pendingVelocity() const { return m_velocity; }
    Vec3 pendingAngularVelocity() const { return m_angularVelocity; }

private:
    // The live body after pending structure changes are applied; nullptr while not simulated.
    physics_detail::BodyEntry* live() const;
    void applyMassProperties();

    float m_mass = 1.0f;
    bool m_massRejected = false;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    float m_maxAngularVelocity = 7.0f;
    bool m_kinematic = false;
    bool m_useGravity = true;
    bool m_comSet = false;
    Vec3 m_com;                      // set value (m_comSet) or last computed
    RigidbodyInterpolation m_interpolation = RigidbodyInterpolation::None;
    Vec3 m_velocity;                 // used while not simulated
    Vec3 m_angularVelocity;

    PhysicsWorld* m_world = nullptr;
    physics_detail::BodyEntry* m_entry = nullptr;
};

} // namespace platform
