#include "platform/math/Noise.h"

#include "platform/math/Scalar.h"

#include <cmath>
#include <cstdint>

namespace platform {

namespace {

// Integer hash of a lattice point (wrapping arithmetic, identical on every machine).
uint32_t hashLattice(uint32_t ix, uint32_t iy) {
    uint32_t h = ix * 0x8da6b343u ^ iy * 0xd8163841u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Dot of one of eight unit gradients (axes and diagonals) with the offset (dx, dy).
float gradient(uint32_t hash, float dx, float dy) {
    constexpr float d = 0.70710678f;
    switch (hash & 7u) {
    case 0: return dx;
    case 1: return -dx;
    case 2: return dy;
    case 3: return -dy;
    case 4: return (dx + dy) * d;
    case 5: return (dx - dy) * d;
    case 6: return (-dx + dy) * d;
    default: return (-dx - dy) * d;
    }
}

// 6t^5 - 15t^4 + 10t^3: zero first and second derivative at the lattice.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Lattice index wrapped to 32 bits (no undefined float-to-int conversion for huge inputs).
uint32_t latticeIndex(double floored) {
    return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(floored, 4294967296.0)));
}

} // namespace

float perlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const double fx = std::floor(static_cast<double>(x));
    const double fy = std::floor(static_cast<double>(y));
    const float dx = static_cast<float>(x - fx);
    const float dy = static_cast<float>(y - fy);
    const uint32_t ix = latticeIndex(fx);
    const uint32_t iy = latticeIndex(fy);

    const float n00 = gradient(hashLattice(ix, iy), dx, dy);
    const float n10 = gradient(hashLattice(ix + 1u, iy), dx - 1.0f, dy);
    const float n01 = gradient(hashLattice(ix, iy + 1u), dx, dy - 1.0f);
    const float n11 = gradient(hashLattice(ix + 1u, iy + 1u), dx - 1.0f, dy - 1.0f);

    const float u = fade(dx);
    const float v = fade(dy);
    const float n = math::lerpUnclamped(math::lerpUnclamped(n00, n10, u), math::lerpUnclamped(n01, n11, u), v);
    // Unit gradients bound 2D noise by sqrt(1/2); map that range onto 0..1.
    return math::clamp01(0.5f + n * 0.70710678f);
}

} // namespace platform
