#pragma once
// A brake caliper model that sits on its wheel's hub: it follows the
// suspension travel, steering, caster and camber of the wheel but not its
// spin. At creation it moves under a pivot on the wheel's physics collider;
// after all frame updates the pivot takes the wheel model's position and the
// wheel's steer, caster and camber (mirrored on the left side).
//
// Angles in degrees; Euler rotations apply z, then x, then y (y up).

#include "Base/VEKO_GenericComponent.h"

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

#include <cmath>

class VEKO_WheelCollider;

class VEKO_Caliper : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_Caliper)
public:
    // Pivot rotation relative to its rest pose for a wheel on the given side.
    static platform::Quat PivotTurn(bool leftSide, float casterDegrees, float steerDegrees, float camberDegrees);

    platform::Ref<VEKO_WheelCollider> wheelCollider; // the wheel module it follows
    platform::Ref<platform::Object> newPivot;        // made at creation
    platform::Quat defLocalRotation = platform::Quat::identity();

    void onCreate() override;
    void onLateFrame() override;

private:
    // The turn last written: caster, steer and camber (degrees), the side and the rotation.
    platform::Vec3 m_turnAngles{NAN, NAN, NAN};
    bool m_turnLeft = false;
    platform::Quat m_turn = platform::Quat::identity();
};
