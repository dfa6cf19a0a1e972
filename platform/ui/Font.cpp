/*
 * Loads TrueType fonts, rasterises glyphs on demand into one atlas per font, and lays text out as
 * positioned quads. layout breaks the text into lines with the cached advances and kerning, then
 * asks glyph for each bitmap; new ones are written to the coverage buffer and mark the atlas
 * dirty. syncAtlasTexture uploads that buffer at the end of the layout, so the returned quads
 * match the texture. Metrics are cached in font units and scaled per call, while bitmaps are
 * cached per pixel size and never evicted.
 */
#include "platform/ui/Font.h"

#include "platform/base/Log.h"
#include "platform/ui/Utf8.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace platform::ui {

namespace {
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kBuiltinFontName = "DejaVuSans";
constexpr int kGlyphPadding = 1;   // empty texels around each glyph, against bleeding
constexpr int kMaxPixelSize = 256; // larger sizes are rasterised at this size and scaled
} // namespace

struct Font::Face {
    // info keeps pointers into these bytes, so they must stay unchanged for as long as the face is
    // used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0; // font units
    float emScale = 1;                          // font units to pixels at 1 px per em
};

Font::Font() = default;
// Defined here because destroying the owned Face needs its full definition.
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::error("Font: cannot open " + path);
        return nullptr;
    }
    auto face = std::make_unique<Face>();
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (face->data.size() < 12 || offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
        Log::error("Font: not a TrueType font: " + path);
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    face->emScale = stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f);
    std::unique_ptr<Font> font(new Font());
    font->m_path = path;
    font->m_face = std::move(face);
    font->m_coverage.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    // A solid texel block at the origin for untextured use of the atlas.
    font->m_shelfX = 2 + kGlyphPadding;
    font->m_shelfHeight = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) font->m_coverage[static_cast<size_t>(y) * kAtlasSize + x] = 255;
    font->m_atlas = std::make_unique<Texture2D>(kAtlasSize, kAtlasSize, false);
    font->m_atlas->setName("Font Atlas " + path);
    font->m_atlas->setWrapMode(TextureWrapMode::Clamp);
    font->m_atlasDirty = true;
    // Uploads at once, so the solid block is usable before any text is laid out.
    font->syncAtlasTexture();
    return font;
}

Font* Font::builtin() { return named(""); }

// The map owns the fonts for the life of the program; callers must not delete them. A failed load
// is stored as null, so the file is neither opened nor reported again.
Font* Font::named(std::string_view name) {
    static std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts; // nullptr: failed once
    const std::string key(name.empty() ? kBuiltinFontName : name);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
    // The name becomes part of a file path, so separators and parent steps are refused.
    if (key.find_first_of("/\\") != std::string::npos || key.find("..") != std::string::npos) {
        Log::error("Font: refusing font name " + key);
        return nullptr;
    }
    return (fonts[key] = load(std::string(kFontFolder) + key + ".ttf")).get();
}

float Font::ascent(float fontSize) const { return m_face->ascent * m_face->emScale * fontSize; }
// The font stores descent as a negative number below the baseline; the sign is flipped to return a
// positive distance. lineHeight subtracts the raw value for the same reason.
float Font::descent(float fontSize) const { return -m_face->descent * m_face->emScale * fontSize; }
float Font::lineHeight(float fontSize) const {
    return (m_face->ascent - m_face->descent + m_face->lineGap) * m_face->emScale * fontSize;
}

float Font::advance(uint32_t codepoint, float fontSize) const {
    // Cached in font units, so one entry serves every size.
    auto [it, inserted] = m_advances.try_emplace(codepoint, 0);
    if (inserted) {
        int lsb = 0;
        stbtt_GetCodepointHMetrics(&m_face->info, static_cast<int>(codepoint), &it->second, &lsb);
    }
    return it->second * m_face->emScale * fontSize;
}

float Font::kerning(uint32_t left, uint32_t right, float fontSize) const {
    // The left character fills the upper half, so the pairs AV and VA have separate entries.
    const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
    auto [it, inserted] = m_kerning.try_emplace(key, 0);
    if (inserted)
        it->second = stbtt_GetCodepointKernAdvance(&m_face->info, static_cast<int>(left), static_cast<int>(right));
    return it->second * m_face->emScale * fontSize;
}

bool Font::hasGlyph(uint32_t codepoint) const {
    // Index 0 is the font's missing-glyph shape.
    return stbtt_FindGlyphIndex(&m_face->info, static_cast<int>(codepoint)) != 0;
}

// Packs glyphs left to right on shelves as tall as their tallest glyph. When a row is full the
// next begins below it: a shelf at y 0 with height 12 is followed by one at 13. Space is never
// given back.
bool Font::allocate(int width, int height, int& x, int& y) {
    const int w = width + kGlyphPadding, h = height + kGlyphPadding;
    if (w > kAtlasSize || h > kAtlasSize) return false;
    if (m_shelfX + w > kAtlasSize) {
        m_shelfY += m_shelfHeight + kGlyphPadding;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + h > kAtlasSize) return false;
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += w;
    m_shelfHeight = std::max(m_shelfHeight, height);
    return true;
}

// Blank glyphs and those that found no room are cached with valid false, so neither is tried
// again; callers must check valid before using the atlas position.
const Font::Glyph& Font::glyph(uint32_t codepoint, int pixelSize) {
    const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    auto [it, inserted] = m_glyphs.try_emplace(key);
    Glyph& g = it->second;
    if (!inserted) return g;
    const float scale = m_face->emScale * static_cast<float>(pixelSize);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&m_face->info, static_cast<int>(codepoint), scale, scale, &x0, &y0, &x1, &y1);
    g.width = x1 - x0;
    g.height = y1 - y0;
    g.offsetX = x0;
    // The box is measured downwards from the baseline, so this is negative for a glyph that rises
    // above it.
    g.offsetY = y0;
    if (g.width <= 0 || g.height <= 0) return g; // blank (space)
    if (!allocate(g.width, g.height, g.x, g.y)) {
        if (!m_atlasFullWarned) Log::warning("Font: glyph atlas full, dropping new glyphs of " + m_path);
        m_atlasFullWarned = true;
        return g;
    }
    // The atlas width is passed as the row stride, so the glyph is drawn straight into its place
    // in the buffer.
    stbtt_MakeCodepointBitmap(&m_face->info, &m_coverage[static_cast<size_t>(g.y) * kAtlasSize + g.x], g.width,
                              g.height, kAtlasSize, scale, scale, static_cast<int>(codepoint));
    g.valid = true;
    m_atlasDirty = true;
    return g;
}

// Breaks only at newlines and counts trailing spaces, so it can differ from the width layout
// reports.
float Font::measure(std::string_view text, float fontSize) const {
    float widest = 0, line = 0;
    uint32_t prev = 0;
    for (size_t pos = 0; pos < text.size();) {
        const uint32_t cp = utf8::next(text, pos);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0;
            prev = 0;
            continue;
        }
        if (prev) line += kerning(prev, cp, fontSize);
        line += advance(cp, fontSize);
        prev = cp;
    }
    return std::max(widest, line);
}

TextLayout Font::layout(std::string_view text, const TextSettings& s) {
    TextLayout out;
    const std::vector<uint32_t> cps = utf8::decode(text);
    const float size = std::max(0.0f, s.fontSize);
    // Without a positive box width only newlines break lines.
    const bool wrap = s.wrap && s.boxWidth > 0;
    if (cps.empty()) return out;

    // Break into lines of code point ranges [begin, end).
    struct Span {
        size_t begin, end;
        float width;
    };
    std::vector<Span> spans;
    size_t lineBegin = 0;
    // The equal case gives text ending in a newline its last, empty line: "a\n" yields two lines.
    while (lineBegin <= cps.size()) {
        float width = 0, widthAtBreak = 0;
        size_t breakAt = std::string::npos; // index of the space that ends the last whole word
        size_t i = lineBegin;
        uint32_t prev = 0;
        bool newline = false;
        for (; i < cps.size(); ++i) {
            const uint32_t cp = cps[i];
            if (cp == '\n') {
                newline = true;
                break;
            }
            const float w = (prev ? kerning(prev, cp, size) : 0) + advance(cp, size);
            if (cp == ' ') {
                if (i > lineBegin && cps[i - 1] != ' ') {
                    // Only the first space after a word is a break point, and the width is taken
                    // before that space. With advances of 10, no kerning and a box of 50, "ab
                    // cdef" overflows at e and breaks here, giving "ab" with width 20 and then
                    // "cdef" with 40.
                    breakAt = i;
                    widthAtBreak = width;
                }
            } else if (wrap && width + w > s.boxWidth && i > lineBegin) {
                // Never at the first character of a line, so a box narrower than one glyph still
                // takes one per line and the loop advances. Spaces do not trigger a wrap.
                break;
            }
            width += w;
            prev = cp;
        }
        if (i >= cps.size() || newline) {
            // Trailing spaces do not count toward the line's width.
            size_t end = i;
            float trimmed = width;
            while (end > lineBegin && cps[end - 1] == ' ') {
                --end;
                trimmed -= advance(' ', size);
            }
            spans.push_back({lineBegin, i, std::max(0.0f, trimmed)});
            lineBegin = i + 1;
            if (!newline) break;
            continue;
        }
        // Wrapped: at the last word break when there is one, else inside the word.
        if (breakAt != std::string::npos) {
            spans.push_back({lineBegin, breakAt, widthAtBreak});
            lineBegin = breakAt;
            while (lineBegin < cps.size() && cps[lineBegin] == ' ') ++lineBegin;
        } else {
            spans.push_back({lineBegin, i, width});
            lineBegin = i;
        }
    }

    const float lineStep = lineHeight(size) * s.lineSpacing;
    out.height = lineStep * static_cast<float>(spans.size());
    const int a = static_cast<int>(s.alignment);
    // The alignment value counts through a three by three grid by rows: 5 is column 2, row 1, so
    // fx is 1 and fy 0.5, the right edge at mid height.
    const float fx = (a % 3) * 0.5f, fy = (a / 3) * 0.5f;
    const float top = (s.boxHeight - out.height) * fy;
    const int pixelSize = std::clamp(static_cast<int>(std::lround(size)), 1, kMaxPixelSize);
    // Makes up for rounding and the size limit: a size of 300 uses 256-pixel bitmaps scaled by
    // about 1.17.
    const float bitmapScale = size / static_cast<float>(pixelSize);
    const float texel = 1.0f / kAtlasSize;

    for (size_t li = 0; li < spans.size(); ++li) {
        const Span& span = spans[li];
        TextLine line;
        line.firstGlyph = out.glyphs.size();
        line.width = span.width;
        line.x = (s.boxWidth - span.width) * fx;
        // Layout y points up from the box's top edge at 0, so lines further down have lower
        // baselines.
        line.baseline = -(top + ascent(size) + lineStep * static_cast<float>(li));
        out.width = std::max(out.width, span.width);
        float pen = line.x;
        uint32_t prev = 0;
        for (size_t i = span.begin; i < span.end; ++i) {
            const uint32_t cp = cps[i];
            if (prev) pen += kerning(prev, cp, size);
            // Without s.glyphs only the line metrics are produced and nothing is rasterised. A
            // glyph without a bitmap adds no quad but still moves the pen.
            const Glyph* g = s.glyphs ? &glyph(cp, pixelSize) : nullptr;
            if (g && g->valid) {
                GlyphQuad q;
                q.codepoint = cp;
                q.line = static_cast<int>(li);
                // The offset points down, so it is subtracted: baseline -20, offset -10 and height
                // 12 at scale 1 span from -22 to -10.
                q.min = {pen + g->offsetX * bitmapScale, line.baseline - (g->offsetY + g->height) * bitmapScale};
                q.max = {pen + (g->offsetX + g->width) * bitmapScale, line.baseline - g->offsetY * bitmapScale};
                // Coverage rows run top-down, texture rows bottom-up.
                q.uvMin = {g->x * texel, (kAtlasSize - g->y - g->height) * texel};
                q.uvMax = {(g->x + g->width) * texel, (kAtlasSize - g->y) * texel};
                out.glyphs.push_back(q);
            }
            pen += advance(cp, size);
            prev = cp;
        }
        line.glyphCount = out.glyphs.size() - line.firstGlyph;
        out.lines.push_back(line);
    }
    // One upload covers all glyphs added by this call; it returns at once when there were none.
    syncAtlasTexture();
    return out;
}

void Font::syncAtlasTexture() {
    if (!m_atlasDirty || !m_atlas) return;
    m_atlasDirty = false;
    std::vector<Color32> pixels(m_coverage.size());
    for (int y = 0; y < kAtlasSize; ++y) {
        const uint8_t* row = &m_coverage[static_cast<size_t>(kAtlasSize - 1 - y) * kAtlasSize];
        Color32* out = &pixels[static_cast<size_t>(y) * kAtlasSize];
        // Colour is always white and the coverage goes into alpha, so the solid block reads as
        // opaque white.
        for (int x = 0; x < kAtlasSize; ++x) out[x] = {255, 255, 255, row[x]};
    }
    m_atlas->setPixels32(pixels);
}

} // namespace platform::ui
