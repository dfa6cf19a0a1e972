#pragma once
// A body part (hood, trunk, door, bumper) hanging on the car's body by a
// configurable joint. Collision damage lowers its strength: at loosePoint
// the joint gets its authored freedom back and the part swings, at
// detachPoint it falls off and is hidden deactiveAfterSeconds later (scaled
// time); a repair hangs it back exactly where it was, at full strength.
//
// Strength loss per hit: impulse × 5 × the type's weight (damageMultipliers)
// when useDamageWeighting, never below 0. A part that is not detachable
// stops at loose.
//
// At creation the part's origin moves onto the hinge (the joint anchor)
// without moving what it shows, its colliders stop touching the car body's
// layer, and the joint is locked when lockAtStart.
//
// A locked part is held: its body is kinematic and rides with the car, its
// joint and colliders are off, so it adds no mass, jitter or foreign contacts
// to the car (the car's own collider is its shape). Coming loose or
// breaking releases it: the body is simulated, hanging on the joint. Without a connected body
// the joint is connected to the car's body. On a car with the body-lean
// add-on the attached part follows its tilt root through a parent
// constraint (switched off while loose or broken, as it holds every axis);
// without one the part hangs on its joint alone.

#include "Base/VEKO_Component.h"
#include "Others/VEKO_Joint.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Rigidbody.h"

#include <vector>

namespace platform {
class ParentConstraint;
}

class VEKO_DetachablePart : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_DetachablePart)
public:
    enum class DetachablePartType { Hood, Trunk, Door, Bumper_F, Bumper_R, Other };
    // Damage weight per type.
    static float DamageMultiplier(DetachablePartType type);

    platform::ConfigurableJoint* Joint();
    platform::Rigidbody* Rigid();
    // The first collider of partColliders that still exists; none when empty.
    platform::Collider* FirstCollider() const;

    void OnCollision(float impulse);
    void OnRepair();

    bool IsLoose() const { return !broken && strength <= static_cast<float>(loosePoint); }

    platform::Ref<platform::ConfigurableJoint> joint;
    platform::Ref<platform::Rigidbody> rigid;
    VEKO_Joint jointProperties;
    platform::Ref<platform::Object> COM;
    std::vector<platform::Ref<platform::Collider>> partColliders;
    DetachablePartType partType = DetachablePartType::Hood;
    bool lockAtStart = true;
    float strength = 100.0f;
    float orgStrength = 100.0f;
    bool isDetachable = true;
    int loosePoint = 50;
    int detachPoint = 0;
    float deactiveAfterSeconds = 5.0f;   // s
    platform::Vec3 addTorqueAfterLoose;  // N·m per m/s of forward speed
    bool useDamageWeighting = true;
    bool broken = false;
    platform::Ref<platform::ParentConstraint> constraint; // follows the lean add-on's tilt root, when the car has one

protected:
    void OnCreate() override;
    void onFrame() override;
    void onPhysicsStep() override;

private:
    void CheckJoint();
    void Repivot();
    void AddConstraint();
    void SetConstraint(bool active);
    void SetHeld(bool held);

    float m_hideTimer = -1.0f;      // s left until a broken part is hidden; < 0: none
    int m_interpolationSteps = -1;  // physics steps of the repair's interpolation; < 0: none
};
