#pragma once
// Coherent noise for procedural variation.

namespace platform {

// 2D gradient noise: smooth and continuous, deterministic on every machine,
// result in 0..1 (0.5 on every integer lattice point). Non-finite input gives 0.5.
float perlinNoise(float x, float y);

} // namespace platform
