#pragma once
// Wheel-arch camera mount inside a car.

#include "Base/VEKO_Component.h"

#include "platform/time/Routine.h"

class VEKO_WheelCamera : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_WheelCamera)
public:
    // Clears the visual jump after the chase camera re-parents onto the mount.
    void FixShake();

private:
    platform::Routine FixShakeDelayed();
};
