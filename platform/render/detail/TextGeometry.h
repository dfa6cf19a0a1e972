#pragma once
// Text as flat quads for 3D text: a built-in stroke font (ASCII), laid out in
// the x-y plane, readable from -z (x right, y up), one unit per capital
// height, lines downwards. Characters outside ASCII are skipped.

#include "platform/math/Vec3.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::detail {

struct TextGeometry {
    std::vector<Vec3> positions; // units of character height, y up
    std::vector<uint32_t> indices;
    float width = 0.0f;  // units, the widest line
    float height = 0.0f; // units, all lines
};

// anchorX, anchorY: 0..1 of the text block placed at the origin (0.5, 0.5: centred).
TextGeometry layoutText(std::string_view text, float anchorX, float anchorY);

} // namespace platform::detail
