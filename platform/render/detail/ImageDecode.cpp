// The one translation unit that compiles the image decoder.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#include "platform/render/detail/ImageDecode.h"

#include <climits>
#include <cstring>

namespace platform::render_detail {

namespace {
// Pictures may come from outside (a gallery photo as a car wrap): sizes are
// checked from the header before any pixel memory is taken.
constexpr int kMaxSide = 16384;                         // px
constexpr long long kMaxPixels = 8192LL * 8192LL;       // 256 MiB of RGBA
} // namespace

bool decodeImage(std::span<const uint8_t> encoded, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error) {
    if (encoded.empty() || encoded.size() > static_cast<size_t>(INT_MAX)) {
        error = "no image data";
        return false;
    }
    const int length = static_cast<int>(encoded.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(encoded.data(), length, &w, &h, &channels)) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "unknown image format";
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels) {
        error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    unsigned char* data = stbi_load_from_memory(encoded.data(), length, &w, &h, &channels, 4);
    if (!data) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "decoding failed";
        return false;
    }
    width = w;
    height = h;
    rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return true;
}

} // namespace platform::render_detail
