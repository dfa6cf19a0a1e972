#include "platform/render/detail/TextGeometry.h"

#include <stb/stb_easy_font.h>

#include <algorithm>
#include <string>

namespace platform::detail {
namespace {
constexpr float kGlyphHeight = 7.0f; // font units from the top of a capital to the baseline
constexpr float kLineHeight = 12.0f; // font units between lines
constexpr int kBytesPerQuad = 64;    // 4 vertices of x, y, z floats and 4 colour bytes
} // namespace

TextGeometry layoutText(std::string_view text, float anchorX, float anchorY) {
    TextGeometry g;
    std::string ascii;
    for (char c : text)
        if (c == '\n' || (c >= 32 && c < 127)) ascii += c;
    if (ascii.empty()) return g;
    const float widthUnits = static_cast<float>(stb_easy_font_width(ascii.data()));
    const float heightUnits = static_cast<float>(stb_easy_font_height(ascii.data()));
    std::vector<char> buffer(ascii.size() * 48 * kBytesPerQuad + kBytesPerQuad);
    unsigned char white[4] = {255, 255, 255, 255};
    const int quads = stb_easy_font_print(0.0f, 0.0f, ascii.data(), white, buffer.data(), static_cast<int>(buffer.size()));
    const float scale = 1.0f / kGlyphHeight;
    g.width = widthUnits * scale;
    g.height = std::max(heightUnits, kLineHeight) * scale;
    const float offsetX = -anchorX * g.width;
    const float offsetY = (1.0f - anchorY) * g.height;
    g.positions.reserve(static_cast<size_t>(quads) * 4);
    g.indices.reserve(static_cast<size_t>(quads) * 6);
    for (int q = 0; q < quads; ++q) {
        const uint32_t base = static_cast<uint32_t>(g.positions.size());
        for (int v = 0; v < 4; ++v) {
            const float* xyz = reinterpret_cast<const float*>(buffer.data() + q * kBytesPerQuad + v * 16);
            // Font y runs down.
            g.positions.emplace_back(xyz[0] * scale + offsetX, offsetY - xyz[1] * scale, 0.0f);
        }
        // Corners come top-left, top-right, bottom-right, bottom-left: clockwise from -z.
        g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return g;
}

} // namespace platform::detail
