#pragma once
// 2D helpers of the UI: an affine transform and rectangle operations.

#include "platform/math/Rect.h"
#include "platform/math/Vec2.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

inline Vec2 rectMax(const Rect& r) { return {r.xMax(), r.yMax()}; }
inline Rect rectFromMinMax(const Vec2& lo, const Vec2& hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
// Overlap of two rectangles; empty (zero size) when they miss.
inline Rect intersectRects(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// p' = (a c; b d) p + (tx, ty). Column x = (a, b), column y = (c, d).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;

    static Affine2 translation(const Vec2& t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 scaling(const Vec2& s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Counter-clockwise, degrees.
    static Affine2 rotation(float degrees) {
        const float r = degrees * math::DEG2RAD;
        const float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }

    Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyVector(const Vec2& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float determinant() const { return a * d - b * c; }
    // False (out untouched) when the transform collapses an axis.
    bool inverse(Affine2& out) const {
        const float det = determinant();
        if (std::fabs(det) < 1e-12f) return false;
        const float inv = 1.0f / det;
        out = {d * inv, -b * inv, -c * inv, a * inv, 0, 0};
        const Vec2 t = out.applyVector({tx, ty});
        out.tx = -t.x;
        out.ty = -t.y;
        return true;
    }
    // Length of the x column: pixels per local unit along x.
    float scaleX() const { return std::sqrt(a * a + b * b); }
};

} // namespace platform::ui
