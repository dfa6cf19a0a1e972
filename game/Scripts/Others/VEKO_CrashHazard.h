#pragma once
// Base of the moving crash machines on a hinge (shredder, press, hammer):
// at first start a kinematic body "Hinge_" + name is made at hingePoint
// and the object's own configurable joint is hung on it; every physics step
// the machine pushes its body (Drive). Without a joint the machine logs it
// and, when it cannot work without one, disables itself.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"
#include "platform/physics/Rigidbody.h"

class VEKO_CrashHazard : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_CrashHazard)
public:
    void onStart() override;
    void onPhysicsStep() override;

    platform::Ref<platform::Object> hingePoint;
    platform::Ref<platform::Rigidbody> rigid;
    platform::Ref<platform::Object> hinge; // the body made at start

protected:
    // t: game time (s).
    virtual void Drive(platform::Rigidbody& /*body*/, float /*t*/) {}
    virtual bool NeedsJoint() const { return false; }
};
