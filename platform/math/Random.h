#pragma once
// Small seeded PRNG (xorshift128). The integer sequence, value() and the
// shape samplers use only exactly rounded float operations, so one seed gives
// the same results on every machine. Not for cryptography.

#include "platform/math/Quat.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"

#include <cstdint>

namespace platform {

class Random {
public:
    explicit Random(uint32_t seed = 1) { this->seed(seed); }

    // Restarts the sequence for this seed.
    void seed(uint32_t seed);

    // Next raw 32-bit value.
    uint32_t nextUInt();
    // Uniform in [0, 1], both ends included.
    float value();
    // Uniform in [min, max], both ends included.
    float range(float min, float max);
    // Uniform in [min, maxExclusive); min when maxExclusive <= min.
    int range(int min, int maxExclusive);

    // Uniform point inside (or on) the unit sphere / circle.
    Vec3 insideUnitSphere();
    Vec2 insideUnitCircle();
    // Uniform unit direction.
    Vec3 onUnitSphere();
    // Uniformly distributed rotation.
    Quat rotation();

private:
    uint32_t m_state[4] = {}; // xorshift128 state, never all zero
};

} // namespace platform
