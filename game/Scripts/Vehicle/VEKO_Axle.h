#pragma once
// One axle: its left and right wheel, steering, brake and handbrake torques
// and the anti-roll bar. Its flags form the car's axle groups.

#include "Base/VEKO_Component.h"

#include "platform/core/Object.h"

class VEKO_WheelCollider;

class VEKO_Axle : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Axle)
public:
    // Motor torques from the differential (a direct call, not the event).
    // They stay in force, scaled once by powerMultiplier, until the next call.
    void ReceiveOutput(float left, float right);
    // Reset on enabling or disabling.
    void Reload();
    // First set-up of a new axle: replaces the wheels below it by two new
    // children "WheelCollider_L" and "WheelCollider_R" with a wheel module each.
    void CreateDefaultWheels();

    platform::Ref<platform::Object> leftWheelModel;   // visual wheels
    platform::Ref<platform::Object> rightWheelModel;
    platform::Ref<VEKO_WheelCollider> leftWheelCollider;
    platform::Ref<VEKO_WheelCollider> rightWheelCollider;
    float antirollForce = 500.0f;              // anti-roll stiffness, N per unit of travel difference
    bool isPower = false;                      // driven (also set by a differential at run time)
    bool isSteer = false;
    bool isBrake = false;
    bool isHandbrake = false;
    float powerMultiplier = 1.0f;
    float steerMultiplier = 1.0f;
    float brakeMultiplier = 1.0f;
    float handbrakeMultiplier = 1.0f;
    float throttleInput = 0.0f;                // copies of the car's player inputs, 0..1
    float brakeInput = 0.0f;
    float steerInput = 0.0f;                   // -1..1
    float handbrakeInput = 0.0f;
    float steerAngle = 0.0f;                   // degrees
    float steerSpeed = 1.0f;                   // steering rate factor
    bool isGrounded = false;
    float maxBrakeTorque = 5000.0f;            // N·m at full brake
    float maxSteerAngle = 40.0f;               // degrees at full steering
    float tractionHelpedSidewaysStiffness = 1.0f;
    float producedMotorTorqueNM_Left = 0.0f;   // N·m
    float producedMotorTorqueNM_Right = 0.0f;  // N·m
    float producedBrakeTorqueNM = 0.0f;        // N·m
    float producedHandbrakeTorqueNM = 0.0f;    // N·m

protected:
    void onFrame() override;
    void onPhysicsStep() override;

private:
    void ApplyAntiRoll(VEKO_WheelCollider* left, VEKO_WheelCollider* right);
    void ApplyOutput(VEKO_WheelCollider* left, VEKO_WheelCollider* right);
    bool ParkSelected();

    // Last motor torques from the differential, before powerMultiplier (N·m).
    float _receivedMotorTorqueLeft = 0.0f;
    float _receivedMotorTorqueRight = 0.0f;
};
