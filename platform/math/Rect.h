#pragma once
// Axis-aligned rectangle from a corner (x, y) and a size. In screen and
// viewport space the corner is the bottom-left one (y grows upward).

#include "platform/math/Vec2.h"

namespace platform {

struct Rect {
    float x = 0;      // left edge
    float y = 0;      // bottom edge
    float width = 0;  // >= 0
    float height = 0; // >= 0

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 position() const { return {x, y}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Inclusive of the lower edges, exclusive of the upper ones.
    constexpr bool contains(const Vec2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

} // namespace platform
