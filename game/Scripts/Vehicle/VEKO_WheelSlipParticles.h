#pragma once
// One tyre-smoke (or dust) emitter: sits beside the particle system of a
// ground-particle template and switches its emission and rate. Works
// without a car, so a template can be tried on its own.

#include "Base/VEKO_Component.h"

namespace platform {
class ParticleSystem;
}

class VEKO_WheelSlipParticles : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_WheelSlipParticles)
public:
    // The particle system on this object, found on first use. None (and an
    // error line on every ask) when the object has none.
    platform::ParticleSystem* WheelParticles();

    // Switches emission; on sets the rate to the middle of the range.
    void Emit(bool state);
    // Switches emission and sets the rate by amount (0..1).
    void Emit(bool state, float amount);
    // rate = minEmissionRate + (maxEmissionRate - minEmissionRate) × clamp(amount, 0, 1).
    void SetEmissionRate(float amount);

    platform::Ref<platform::ParticleSystem> wheelParticles;
    float minEmissionRate = 2.5f; // particles/s
    float maxEmissionRate = 25.0f; // particles/s
};
