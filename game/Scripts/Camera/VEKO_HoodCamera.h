#pragma once
// Bonnet camera mount inside a car. May hang on a configurable joint so the
// view shakes with the body; a joint with no connected body is connected to
// the car at start, or removed with its body when there is no car.

#include "Base/VEKO_Component.h"

#include "platform/time/Routine.h"

class VEKO_HoodCamera : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_HoodCamera)
public:
    // Clears the visual jump after the chase camera re-parents onto the mount.
    void FixShake();

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void ConnectJoint();
    platform::Routine FixShakeDelayed();
};
