#pragma once
// An 8-bit RGBA picture read back from a render target, rows top to bottom.

#include "platform/math/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Image {
    int width = 0;  // pixels
    int height = 0; // pixels
    std::vector<uint8_t> rgba; // width * height * 4 bytes, first row is the top

    bool empty() const { return width <= 0 || height <= 0; }
    // Pixel at x from the left, y from the top, as 0..1 colour; black outside.
    Color pixel(int x, int y) const;
    // PNG through stb_image_write; false (logged) when the file cannot be written.
    bool writePng(const std::string& path) const;
};

} // namespace platform
