/*
 * Converts colours between RGB and hue, saturation and value by cutting the hue circle into six
 * sectors, each a sixth of a turn wide.
 */
#include "platform/math/Color.h"

#include <algorithm>
#include <cmath>

namespace platform {

void Color::rgbToHsv(const Color& rgb, float& h, float& s, float& v) {
    const float maxC = std::max({rgb.r, rgb.g, rgb.b});
    const float minC = std::min({rgb.r, rgb.g, rgb.b});
    const float delta = maxC - minC;
    v = maxC;
    s = maxC > 0.0f ? delta / maxC : 0.0f;
    if (delta <= 0.0f) {
        h = 0.0f; // grey has no hue
        return;
    }
    float sector;
    if (maxC == rgb.r) sector = (rgb.g - rgb.b) / delta;
    else if (maxC == rgb.g) sector = (rgb.b - rgb.r) / delta + 2.0f;
    else sector = (rgb.r - rgb.g) / delta + 4.0f;
    h = sector / 6.0f;
    // Hues between magenta and red come out negative: (1, 0, 0.5) gives sector -0.5 and h =
    // -0.083, which wraps to 0.917.
    if (h < 0.0f) h += 1.0f;
    // Adding 1 to a tiny negative hue can round to exactly 1, which is red again, so it becomes 0.
    if (h >= 1.0f) h -= 1.0f;
}

Color Color::hsvToRgb(float h, float s, float v, bool hdr) {
    Color c{v, v, v, 1.0f};
    if (s != 0.0f && std::isfinite(h)) {
        const float hue = (h - std::floor(h)) * 6.0f;
        // For a tiny negative h the fraction can round up to 1 and hue to 6; the cap keeps that in
        // the last sector, where f = 1 still yields red.
        const int sector = std::min(5, static_cast<int>(hue));
        const float f = hue - static_cast<float>(sector);
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - s * (1.0f - f));
        switch (sector) {
        case 0: c = {v, t, p}; break;
        case 1: c = {q, v, p}; break;
        case 2: c = {p, v, t}; break;
        case 3: c = {p, q, v}; break;
        case 4: c = {t, p, v}; break;
        default: c = {v, p, q}; break;
        }
    }
    if (!hdr) {
        c.r = math::clamp01(c.r);
        c.g = math::clamp01(c.g);
        c.b = math::clamp01(c.b);
    }
    return c;
}

} // namespace platform
