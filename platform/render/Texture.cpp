/*
 * Holds texture state on the CPU: size, sampling modes, 8-bit RGBA pixels and, for render targets,
 * a description plus a created flag. A change writes the members and then raises the version
 * counter, so a cached copy can tell it is stale; rejected input leaves both alone. A load by name
 * checks a process-wide map, then searches for the file, reads and decodes it, and enters the map
 * once all of that succeeded. A created render target must be released before its size can change.
 */
#include "platform/render/Texture.h"

#include "platform/base/Log.h"
#include "platform/render/detail/DataFiles.h"
#include "platform/render/detail/ImageDecode.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace platform {

Color32 toColor32(const Color& c) {
    // The clamp comes first because 1.2 would give 306, which does not fit a byte. Rounding to
    // nearest lets 8-bit values survive toColor and back: 0.5 gives 127.5 and becomes 128, and 128
    // / 255 comes back as 128.
    auto channel = [](float v) {
        const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<uint8_t>(std::lround(clamped * 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

Color toColor(const Color32& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

Texture::~Texture() = default;

void Texture::setFilterMode(FilterMode mode) {
    if (mode == m_filter) return;
    m_filter = mode;
    bump();
}

void Texture::setWrapMode(TextureWrapMode mode) {
    if (mode == m_wrap) return;
    m_wrap = mode;
    bump();
}

// ---- Texture2D ----------------------------------------------------------------

Texture2D::Texture2D(int width, int height, bool mipmaps) : m_mipmaps(mipmaps) {
    m_name = "Texture2D";
    reinitialize(width, height);
}

void Texture2D::reinitialize(int width, int height) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), Color32{255, 255, 255, 255});
    bump();
}

Color32 Texture2D::getPixel32(int x, int y) const {
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

namespace {
// Maps a possibly negative texel index into 0..n-1; n must be at least 1. In C++ the result of %
// takes the sign of the left operand, hence the added n or period. With n = 4, Repeat turns -1
// into 3; Mirror, with period 8, turns -1 into 7 and then 0, and 4 into 3.
int wrapIndex(int i, int n, TextureWrapMode mode) {
    switch (mode) {
    case TextureWrapMode::Clamp:
        return std::clamp(i, 0, n - 1);
    case TextureWrapMode::Mirror: {
        const int period = 2 * n;
        int m = ((i % period) + period) % period;
        return m < n ? m : period - 1 - m;
    }
    case TextureWrapMode::Repeat:
    default:
        return ((i % n) + n) % n;
    }
}
} // namespace

Color Texture2D::getPixelBilinear(float u, float v) const {
    // Texel centres sit at (i + 0.5) / size.
    const float fx = u * m_width - 0.5f;
    const float fy = v * m_height - 0.5f;
    // floor and not a plain cast, because u = 0 gives fx = -0.5, so x0 = -1 and tx = 0.5. The wrap
    // mode then picks the texel for -1: the last one for Repeat, texel 0 for Clamp and Mirror.
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) {
        return toColor(m_pixels[static_cast<size_t>(wrapIndex(y, m_height, wrapMode())) * m_width +
                                wrapIndex(x, m_width, wrapMode())]);
    };
    const Color bottom = Color::lerpUnclamped(at(x0, y0), at(x0 + 1, y0), tx);
    const Color top = Color::lerpUnclamped(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
    return Color::lerpUnclamped(bottom, top, ty);
}

void Texture2D::setPixel(int x, int y, const Color& color) {
    // Tested before the index is formed, since a negative x would land in the row below.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_pixels[static_cast<size_t>(y) * m_width + x] = toColor32(color);
    bump();
}

void Texture2D::setPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != m_pixels.size()) {
        Log::error("Texture '" + m_name + "': " + std::to_string(pixels.size()) + " pixels given for a " +
                   std::to_string(m_width) + "x" + std::to_string(m_height) + " texture");
        return;
    }
    std::copy(pixels.begin(), pixels.end(), m_pixels.begin());
    bump();
}

void Texture2D::fill(const Color& color) {
    std::fill(m_pixels.begin(), m_pixels.end(), toColor32(color));
    bump();
}

bool Texture2D::loadImage(std::span<const uint8_t> encoded) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    // Decoding goes into locals, so a failure returns with size and pixels untouched.
    if (!render_detail::decodeImage(encoded, w, h, rgba, error)) {
        Log::error("Texture '" + m_name + "': cannot read image (" + error + ")");
        return false;
    }
    m_width = w;
    m_height = h;
    m_pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Files store the top row first; ours start at the bottom.
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x)
            m_pixels[static_cast<size_t>(y) * w + x] = {src[x * 4], src[x * 4 + 1], src[x * 4 + 2], src[x * 4 + 3]};
    }
    bump();
    return true;
}

namespace {
std::map<std::string, std::unique_ptr<Texture2D>>& loadedTextures() {
    static std::map<std::string, std::unique_ptr<Texture2D>> textures;
    return textures;
}
} // namespace

// The map owns the textures and callers get plain pointers, valid until resetLoaded. A failed load
// leaves no entry, so asking again repeats the search and the log message.
Texture2D* Texture2D::load(const std::string& name) {
    auto& loaded = loadedTextures();
    if (auto it = loaded.find(name); it != loaded.end()) return it->second.get();
    const std::optional<std::string> path = render_detail::findDataFile(name, {".png", ".jpg", ".jpeg"});
    if (!path) {
        Log::error("Texture '" + name + "' not found (no " + name + ".png or .jpg in the data)");
        return nullptr;
    }
    const std::optional<std::vector<uint8_t>> bytes = render_detail::readFile(*path);
    if (!bytes) {
        Log::error("Texture '" + name + "': cannot read " + *path);
        return nullptr;
    }
    auto texture = std::make_unique<Texture2D>(1, 1);
    texture->setName(name);
    if (!texture->loadImage(*bytes)) return nullptr;
    Texture2D* raw = texture.get();
    loaded[name] = std::move(texture);
    return raw;
}

// Destroys the loaded textures, so pointers handed out by load dangle afterwards. The built-in
// white and black ones are not in the map and survive.
void Texture2D::resetLoaded() { loadedTextures().clear(); }

Texture2D* Texture2D::whiteTexture() {
    static Texture2D* white = [] {
        static Texture2D t(1, 1, false);
        t.setName("white");
        return &t;
    }();
    return white;
}

Texture2D* Texture2D::blackTexture() {
    static Texture2D* black = [] {
        static Texture2D t(1, 1, false);
        t.setName("black");
        t.fill(Color::black());
        return &t;
    }();
    return black;
}

// ---- RenderTexture --------------------------------------------------------------

RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : m_depthBits(depthBits <= 0 ? 0 : (depthBits <= 16 ? 16 : 24)), m_format(format) {
    // The initialiser has already fitted depthBits to a supported size: 8 gives 16, 32 gives 24,
    // and 0 or less gives 0.
    m_name = "RenderTexture";
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

void RenderTexture::setAntiAliasing(int samples) {
    // Rounds down to a supported count: 6 gives 4, 3 gives 2, 0 gives 1. The comparison follows
    // the rounding, so asking for 5 when 4 is set changes nothing.
    const int s = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 1;
    if (s == m_antiAliasing) return;
    m_antiAliasing = s;
    bump();
}

bool RenderTexture::create() {
    if (!m_created) {
        m_created = true;
        bump();
    }
    return true;
}

void RenderTexture::release() {
    if (!m_created) return;
    m_created = false;
    bump();
}

void RenderTexture::setSize(int widthPx, int heightPx) {
    widthPx = std::max(1, widthPx);
    heightPx = std::max(1, heightPx);
    // An equal size returns before the created check, so repeating the current size on a created
    // target logs no error.
    if (widthPx == m_width && heightPx == m_height) return;
    if (m_created) {
        Log::error("RenderTexture '" + m_name + "': cannot resize while created; release it first");
        return;
    }
    m_width = widthPx;
    m_height = heightPx;
    bump();
}

void RenderTexture::setWidth(int widthPx) { setSize(widthPx, m_height); }
void RenderTexture::setHeight(int heightPx) { setSize(m_width, heightPx); }

} // namespace platform
