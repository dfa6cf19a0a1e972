/*
 * Reads single pixels of a picture as 0..1 colours and writes the whole picture as a PNG, with
 * stb's function bodies compiled into this translation unit by the define.
 */
#include "platform/render/Image.h"

#include "platform/base/Log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_FALLBACK
#include <stb/stb_image_write.h>

namespace platform {

Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::black();
    // Four bytes per pixel, row by row: at width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4
    // = 92.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    constexpr float kByte = 1.0f / 255.0f;
    return {rgba[i] * kByte, rgba[i + 1] * kByte, rgba[i + 2] * kByte, rgba[i + 3] * kByte};
}

bool Image::writePng(const std::string& path) const {
    if (empty()) {
        Log::error("No picture to write to '" + path + "'");
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::error("Could not write the PNG '" + path + "'");
        return false;
    }
    return true;
}

} // namespace platform
