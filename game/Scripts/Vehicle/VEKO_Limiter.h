#pragma once
// Per-gear speed limiter add-on: above the current gear's limit (km/h) the
// engine's cutFuel flag is raised and, with applyDownhillForce, the body is
// pushed against its travel with downhillForceStrength m/s². A limit of 0 or
// below, or a gear outside the list, never limits. In reverse the gearbox's
// currentGear is 0, so reverse takes the first gear's limit.

#include "Base/VEKO_Component.h"

#include <vector>

class VEKO_Limiter : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Limiter)
public:
    // Pushes against the travel while the body is faster than limit (km/h).
    void ApplyDownhillForce(float limit);
    // Reset on enabling or disabling.
    void Reload() { limitingNow = false; }

    std::vector<float> limitSpeedAtGear;  // km/h per gear index; <= 0 = no limit
    bool autoSet = false;                 // take the gearbox's target speeds every step
    bool limitingNow = false;             // above the limit of the current gear
    bool applyDownhillForce = true;       // push against the travel while above the limit
    float downhillForceStrength = 20.0f;  // m/s² of that push

protected:
    void onPhysicsStep() override;
};
