#pragma once
// Body forces from outside the drivetrain: the centre of mass, downforce,
// air drag and rolling resistance, and putting an overturned car back on
// its wheels.
//
// z below is the forward component of the body's velocity in the module's
// frame (m/s). Downforce = z² × downForce × 0.15 N, shared by the wheels and
// applied at each wheel along the module's down direction, only while
// grounded. Air drag = (0.5 − 0.465·min(1, |z|/80)) × |z| × airResistance N
// against the velocity at the centre-of-mass marker, also in the air.
// Rolling resistance = wheelResistance × 50 × (1 − throttle) N against the
// direction of travel along the car's forward axis, only while grounded and
// never more than stops the car within the step (a car at rest stays put).

#include "Base/VEKO_Component.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

class VEKO_AeroDynamics : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_AeroDynamics)
public:
    // The centre-of-mass marker: the child "COM", or a new one placed 30 %
    // up the car's shapes (at (0, −0.25, 0) when it has none).
    platform::Object* COM();
    // Moves the marker to a local offset and the body's centre of mass with it.
    void SetCOMOffset(const platform::Vec3& offset);
    // Reset on enabling or disabling.
    void Reload() { autoResetTimer = 0.0f; }

    platform::Ref<platform::Object> com;         // centre-of-mass marker
    float downForce = 10.0f;                     // N per (m/s)² / 0.15
    float airResistance = 10.0f;                 // N per m/s at low speed / 0.5
    float wheelResistance = 10.0f;               // N / 50 when coasting
    bool ignoreRigidbodyDragOnAccelerate = false; // scale the body's damping down with throttle
    bool dynamicCOM = false;                     // re-apply the marker every physics step
    bool autoReset = true;                       // put an overturned car back on its wheels
    float autoResetTime = 3.0f;                  // s an overturned, slow car waits
    float autoResetTimer = 0.0f;                 // s accumulated overturned
    float defaultDrag = -1.0f;                   // 1/s, the body's damping; −1 = not yet taken

protected:
    void OnStart() override;
    void onPhysicsStep() override;

private:
    void PlaceCOM(platform::Object& marker);
    void ApplyCOM();
    void CheckOverturn(float dt);
};
