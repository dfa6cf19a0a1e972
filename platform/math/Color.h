/*
 * A plain value type for colour arithmetic, with conversions to and from hue, saturation and
 * value. The operators treat alpha like the other three channels and do not clamp, so sums and
 * products can leave 0..1 and stay there until a caller limits them. The compound operators and
 * the scalar-first product are built on the binary ones, so a change to those carries over.
 */
#pragma once
// Linear RGBA colour, components nominally 0..1 (HDR values may exceed 1).

#include "platform/math/Scalar.h"

namespace platform {

struct Color {
    float r = 0; // red
    float g = 0; // green
    float b = 0; // blue
    float a = 1; // alpha (1 = opaque)

    constexpr Color() = default;
    // Three components mean an opaque colour, the same alpha as the default black.
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1.0f) {}
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 1, 0, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // Alpha is added too: two opaque colours sum to alpha 2, and their difference has alpha 0. Use
    // withAlpha when the result needs a set opacity.
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    constexpr Color& operator+=(const Color& o) { *this = *this + o; return *this; }
    constexpr Color& operator-=(const Color& o) { *this = *this - o; return *this; }
    constexpr Color& operator*=(const Color& o) { *this = *this * o; return *this; }
    constexpr Color& operator*=(float s) { *this = *this * s; return *this; }
    // Exact comparison without a tolerance, so colours that went through different roundings may
    // differ.
    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

    // Component-wise, t clamped to 0..1.
    static constexpr Color lerp(const Color& x, const Color& y, float t) { return lerpUnclamped(x, y, math::clamp01(t)); }
    // A t outside 0..1 extrapolates along the same line: a channel going from 0.2 to 0.6 gives 0.8
    // at t = 1.5.
    static constexpr Color lerpUnclamped(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }

    // Hue, saturation and value, each 0..1 (hue 0 = red, 1/3 = green, 2/3 = blue). Alpha is ignored.
    static void rgbToHsv(const Color& rgb, float& h, float& s, float& v);
    // Opaque colour from hue (wrapped into 0..1), saturation and value. Without
    // hdr the channels are clamped to 0..1.
    static Color hsvToRgb(float h, float s, float v, bool hdr = true);

    // Same colour with another alpha.
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Weighted brightness, ignoring alpha. The weights add up to 1, so a grey keeps its level: 0.5
    // in each channel gives about 0.5.
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

constexpr Color operator*(float s, const Color& c) { return c * s; }

} // namespace platform
