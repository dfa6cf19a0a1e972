/*
 * Switches the emission of the particle system beside it and maps an amount of 0 to 1 linearly
 * onto the particle rate. Emit and SetEmissionRate both fetch the system through WheelParticles
 * and do nothing further when it returns null.
 */
#include "Vehicle/VEKO_WheelSlipParticles.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/ParticleSystem.h"

#include <algorithm>

platform::ParticleSystem* VEKO_WheelSlipParticles::WheelParticles() {
    if (wheelParticles.missing()) wheelParticles = getComponent<platform::ParticleSystem>();
    if (platform::ParticleSystem* p = wheelParticles.get()) return p;
    platform::Log::error("VEKO_WheelSlipParticles: " + object().name() +
                         " has no ParticleSystem; give its ground-particle template one for wheel-slip effects.");
    return nullptr;
}

void VEKO_WheelSlipParticles::Emit(bool state) { Emit(state, 0.5f); }

void VEKO_WheelSlipParticles::Emit(bool state, float amount) {
    platform::ParticleSystem* p = WheelParticles();
    if (!p) return;
    p->emission.enabled = state;
    // A template that does not play on awake still smokes when asked.
    if (state && !p->isPlaying()) p->play();
    // The rate is written when switching off too, so Emit(false) leaves the mid-range rate in
    // place.
    SetEmissionRate(amount);
}

void VEKO_WheelSlipParticles::SetEmissionRate(float amount) {
    platform::ParticleSystem* p = WheelParticles();
    if (!p) return;
    // With 2.5 and 25, an amount of 0.5 gives 2.5 + 22.5 × 0.5 = 13.75. Amount 0 still yields the
    // minimum rate; only the emission switch stops it.
    p->emission.rateOverTime = minEmissionRate + (maxEmissionRate - minEmissionRate) * std::clamp(amount, 0.0f, 1.0f);
}

PLATFORM_REGISTER_COMPONENT(VEKO_WheelSlipParticles, VEKO_Component) {
    t.field("minEmissionRate", &VEKO_WheelSlipParticles::minEmissionRate);
    t.field("maxEmissionRate", &VEKO_WheelSlipParticles::maxEmissionRate);
}
