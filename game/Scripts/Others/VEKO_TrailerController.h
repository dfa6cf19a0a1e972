#pragma once
// A trailer: its own rigid body and wheels, hitched to a car through a
// configurable joint on the trailer's root.
//
// Hitched (a car set, legs hidden, the joint's motions from
// jointRestrictions) or unhitched (no car, legs shown, every joint motion
// free, wheels braked). Hitching happens when the car's attacher touches
// the trailer's, or at start for a joint authored onto a car's body;
// either change starts a 1 s cooldown in which no hitch is taken.
//
// While hitched the wheels roll free (a trailer has no drive of its own:
// the car pulls it through the hitch), a steering axle follows its tyres'
// sideways slip, the lamps follow the car, and a swing past maxAngle
// relative to the car is pushed back.
//
// Angles in degrees, lengths in metres, torques in N·m. The swing angle is
// atan2(x, z) of the trailer's forward axis in the car's local frame:
// positive when the trailer points to the car's right.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/Joints.h"

#include <vector>

namespace platform {
class Rigidbody;
class WheelCollider;
} // namespace platform
class VEKO_CarController;
class VEKO_TrailerAttacher;
class VEKO_Light;

class VEKO_TrailerController : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_TrailerController)
public:
    static constexpr float kHitchCooldown = 1.0f;       // s after a hitch or unhitch
    static constexpr float kParkedBrakeTorque = 5000.0f; // N·m per wheel while unhitched
    static constexpr float kJackKnifeGain = 5.0f;       // rad/s² per degree past maxAngle
    static constexpr float kJackKnifeDamping = 0.95f;   // angular velocity kept per step past maxAngle

    struct TrailerWheel {
        platform::Ref<platform::WheelCollider> wheelCollider;
        platform::Ref<platform::Object> wheelModel;
        bool steering = false;
        float maxSteerAngle = 40.0f;  // degrees
        platform::Vec3 localPosition; // the collider's rest position; zero: not yet captured
    };
    struct JointRestrictions {
        using Motion = platform::ConfigurableJointMotion;
        Motion motionX = Motion::Free, motionY = Motion::Free, motionZ = Motion::Free;
        Motion angularMotionX = Motion::Limited, angularMotionY = Motion::Free, angularMotionZ = Motion::Limited;
        void Get(const platform::ConfigurableJoint& joint);
        void Set(platform::ConfigurableJoint& joint) const;
        static void Reset(platform::ConfigurableJoint& joint);
    };

    platform::Ref<VEKO_CarController> carController; // the towing car
    std::vector<TrailerWheel> trailerWheels;
    platform::Ref<platform::Object> COM;  // centre-of-mass marker
    platform::Ref<platform::Object> legs; // support legs, shown while unhitched
    bool isSleeping = false;
    float timer = 0.0f;                   // s of hitch cooldown left
    platform::Ref<VEKO_TrailerAttacher> attacher; // the trailer's own attacher
    bool attached = false;                // the hitch joint is connected to a body
    bool manualSetCameraDistanceAndHeight = false; // camera hints
    float TPSDistance = 20.0f;            // m
    float TPSHeight = 6.0f;               // m
    float maxAngle = 90.0f;               // degrees of swing before the push back
    JointRestrictions jointRestrictions;
    std::vector<platform::Ref<VEKO_Light>> allLights;

    platform::Rigidbody* Rigid();
    platform::ConfigurableJoint* Joint();
    platform::Vec3 CenterPosition();
    platform::Object* TrailerConnectionPoint();
    void SetTrailerConnectionPoint(platform::Object* point) { _trailerConnectionPoint = point; }

    // True when the trailer is now hitched to vehicle; refused while hitched,
    // during the cooldown, and without a car.
    bool AttachTrailer(VEKO_CarController* vehicle);
    // Unhitches the trailer; nothing for one that is not hitched.
    void DetachTrailer();
    void GetAllLights();

    // Swing angle relative to the towing car, degrees; 0 without a car.
    float SwingAngle();
    // Angular acceleration about the trailer's up axis for a swing angle, rad/s².
    static float JackKnifeAcceleration(float swingDegrees, float maxAngleDegrees);

protected:
    void onStart() override;
    void onPhysicsStep() override;
    void onFrame() override;

private:
    void Unhitch();
    void AlignWheels();
    void ShowLegs(bool shown);

    platform::Ref<platform::Rigidbody> _Rigid;
    platform::Ref<platform::ConfigurableJoint> _Joint;
    platform::Ref<platform::Object> _centerPosition;
    platform::Ref<platform::Object> _trailerConnectionPoint;
};
