#pragma once
// Textures. Texture2D holds 8-bit RGBA pixels on the CPU (rows from the
// bottom up); RenderTexture is a GPU target described here and allocated by
// the backend while isCreated(). Every edit bumps version().

#include "platform/base/Ref.h"
#include "platform/math/Color.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color32&) const = default;
};
Color32 toColor32(const Color& c); // clamps to 0..1, rounds
Color toColor(const Color32& c);

class Texture : public Trackable {
public:
    ~Texture() override;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    int width() const { return m_width; }   // px
    int height() const { return m_height; } // px
    FilterMode filterMode() const { return m_filter; }
    void setFilterMode(FilterMode mode);
    TextureWrapMode wrapMode() const { return m_wrap; }
    void setWrapMode(TextureWrapMode mode);
    // Bumped by every change of size, pixels or sampling state.
    uint64_t version() const { return m_version; }

protected:
    Texture() = default;
    void bump() { ++m_version; }
    std::string m_name;
    int m_width = 0;
    int m_height = 0;

private:
    FilterMode m_filter = FilterMode::Bilinear;
    TextureWrapMode m_wrap = TextureWrapMode::Repeat;
    uint64_t m_version = 1;
};

class Texture2D final : public Texture {
public:
    // Sizes below 1 become 1; all pixels opaque white.
    Texture2D(int width, int height, bool mipmaps = true);

    bool mipmaps() const { return m_mipmaps; }
    // Pixels, width × height, row by row from the bottom.
    const std::vector<Color32>& pixels() const { return m_pixels; }
    Color32 getPixel32(int x, int y) const; // clamped to the edges
    Color getPixel(int x, int y) const { return toColor(getPixel32(x, y)); }
    // Bilinear sample at texture coordinates u, v (wrap mode applied).
    Color getPixelBilinear(float u, float v) const;
    // Writes take effect at once (version bumped); out-of-range writes are ignored.
    void setPixel(int x, int y, const Color& color);
    void setPixels32(std::span<const Color32> pixels); // must be width × height, else logged and ignored
    void fill(const Color& color);
    // Changes the size; pixels become opaque white.
    void reinitialize(int width, int height);
    // Replaces size and pixels with a decoded PNG or JPEG. False (texture
    // unchanged, error logged) for bytes that are not a readable image.
    bool loadImage(std::span<const uint8_t> encoded);

    // A texture loaded by resource name: the first NAME.png, NAME.jpg or
    // NAME.jpeg below the data root, kept for the process; nullptr (logged)
    // when missing or unreadable.
    static Texture2D* load(const std::string& name);
    static void resetLoaded(); // test fixtures only

    // Built-in 1×1 textures, kept for the process.
    static Texture2D* whiteTexture();
    static Texture2D* blackTexture();

private:
    std::vector<Color32> m_pixels;
    bool m_mipmaps = true;
};

enum class RenderTextureFormat { ARGB32, ARGBHalf, Depth };

// A render target. The backend allocates it while isCreated() and frees it
// after release(); size changes are allowed only while released.
class RenderTexture final : public Texture {
public:
    RenderTexture(int width, int height, int depthBits = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32);

    int depth() const { return m_depthBits; } // depth buffer bits: 0, 16 or 24
    RenderTextureFormat format() const { return m_format; }
    int antiAliasing() const { return m_antiAliasing; } // samples: 1, 2, 4 or 8
    void setAntiAliasing(int samples);

    bool isCreated() const { return m_created; }
    bool create();  // true once created
    void release(); // frees the GPU side; the description stays
    // Resizing a created texture logs an error and keeps the size: release first.
    void setWidth(int widthPx);
    void setHeight(int heightPx);
    void setSize(int widthPx, int heightPx);

private:
    int m_depthBits;
    RenderTextureFormat m_format;
    int m_antiAliasing = 1;
    bool m_created = false;
};

} // namespace platform
