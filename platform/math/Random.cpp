#include "platform/math/Random.h"

#include <cmath>

namespace platform {

void Random::seed(uint32_t seed) {
    // Spread the seed over the four words with a linear congruential step so
    // that nearby seeds start far apart and the state is never all zero.
    m_state[0] = seed;
    for (int i = 1; i < 4; ++i) m_state[i] = m_state[i - 1] * 1812433253u + 1u;
}

uint32_t Random::nextUInt() {
    uint32_t t = m_state[0];
    t ^= t << 11;
    t ^= t >> 8;
    m_state[0] = m_state[1];
    m_state[1] = m_state[2];
    m_state[2] = m_state[3];
    const uint32_t w = m_state[3];
    m_state[3] = w ^ (w >> 19) ^ t;
    return m_state[3];
}

float Random::value() {
    // 23 random bits over 2^23 - 1 reaches both 0 and 1 exactly.
    return static_cast<float>(nextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float Random::range(float min, float max) {
    const float t = value();
    const float r = min * (1.0f - t) + max * t;
    // Keep rounding from stepping an ulp outside the requested interval.
    if (min <= max) return math::clamp(r, min, max);
    return math::clamp(r, max, min);
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - static_cast<int64_t>(min));
    // Multiply-shift maps 32 random bits onto the span without a modulo.
    const uint64_t offset = (static_cast<uint64_t>(nextUInt()) * span) >> 32;
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

// The samplers below use rejection from the enclosing cube: only exactly rounded
// operations, so results match bit for bit across machines (unlike sin/cos).

Vec3 Random::insideUnitSphere() {
    for (;;) {
        const Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        const Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        const Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        const float sq = p.sqrMagnitude();
        // Points very near the centre would amplify rounding when normalised.
        if (sq <= 1.0f && sq > 1e-4f) return p / std::sqrt(sq);
    }
}

Quat Random::rotation() {
    // A uniform direction in 4D is a uniform rotation.
    for (;;) {
        const Quat q{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        const float sq = Quat::dot(q, q);
        if (sq <= 1.0f && sq > 1e-4f) {
            const float n = std::sqrt(sq);
            return {q.x / n, q.y / n, q.z / n, q.w / n};
        }
    }
}

} // namespace platform
