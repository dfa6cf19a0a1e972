#pragma once
// The car's sounds. Only what the car framework needs so far; the module's
// own behaviour comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Audio : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Audio)
public:
    // Reset on enabling or disabling.
    void Reload() {}
    // Forwarded by the car at the start of every contact.
    void OnCollision(const platform::Collision& /*collision*/) {}
    // Called through the car when a wheel goes flat or is reinflated.
    void OnWheelDeflated() {}
    void OnWheelInflated() {}
};
