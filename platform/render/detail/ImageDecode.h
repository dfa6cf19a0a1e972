#pragma once
// PNG / JPEG decoding behind the render model (the image library stays in
// the .cpp).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::render_detail {

// RGBA8 rows from the top (as stored in the file). False with a reason when
// the bytes are not a readable image.
bool decodeImage(std::span<const uint8_t> encoded, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error);

} // namespace platform::render_detail
