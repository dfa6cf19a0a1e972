#pragma once
// TrueType font rasterised on demand into one glyph atlas, with metrics,
// measuring and line layout (wrapping and alignment). Used by UI text and by
// the render model's 3D text.
//
// Units: pixels of the requested font size (the em size). Layout space:
// origin at the top-left corner of the layout box, x right, y up, so lines
// run down into negative y; the first baseline sits at -ascent. Text is UTF-8;
// malformed bytes lay out as U+FFFD, a code point the face lacks as its
// missing-glyph box.
//
// The atlas is white with glyph coverage in alpha; glyphs are rasterised
// once per (code point, whole pixel size) and never evicted; when the atlas
// is full, new glyphs are dropped with one warning (uvs never move, so quads
// already handed out stay valid).

#include "platform/math/Vec2.h"
#include "platform/render/TextMesh.h" // TextAnchor
#include "platform/render/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::ui {

struct TextSettings {
    float fontSize = 14;      // pixels per em
    float lineSpacing = 1;    // multiple of the font's line height
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = false;        // break lines at boxWidth (between words; inside a word only when it alone is wider)
    float boxWidth = 0;       // pixels; alignment and wrapping width
    float boxHeight = 0;      // pixels; vertical alignment
    bool glyphs = true;       // false: lines and size only, nothing rasterised
};

struct GlyphQuad {
    Vec2 min, max;     // layout space, pixels
    Vec2 uvMin, uvMax; // atlas texture coordinates of min and max
    uint32_t codepoint = 0;
    int line = 0;
};

struct TextLine {
    size_t firstGlyph = 0; // into TextLayout::glyphs
    size_t glyphCount = 0;
    float width = 0;       // advance width, pixels
    float baseline = 0;    // y of the baseline, layout space
    float x = 0;           // left edge after alignment
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs; // visible glyphs only (no quads for spaces)
    std::vector<TextLine> lines;
    float width = 0;  // widest line, pixels
    float height = 0; // lines × line height × spacing, pixels
};

class Font {
public:
    static constexpr int kAtlasSize = 1024; // texels per side

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads a .ttf file; nullptr (logged) when missing or not a font.
    static std::unique_ptr<Font> load(const std::string& path);
    // DejaVu Sans from the system fonts, loaded on first use and kept for the
    // process; nullptr (logged once) when the file is missing.
    static Font* builtin();
    // A system TrueType font by file name without extension ("DejaVuSans-Bold"),
    // loaded once and kept for the process; "" is the built-in font. nullptr
    // (logged) when there is none; names with path separators are refused.
    static Font* named(std::string_view name);

    const std::string& path() const { return m_path; }

    // Metrics at a font size, pixels.
    float ascent(float fontSize) const;  // above the baseline, > 0
    float descent(float fontSize) const; // below the baseline, > 0
    float lineHeight(float fontSize) const; // baseline to baseline
    float advance(uint32_t codepoint, float fontSize) const;
    float kerning(uint32_t left, uint32_t right, float fontSize) const;
    bool hasGlyph(uint32_t codepoint) const;

    // Width of the widest line ('\n' breaks lines), no wrapping.
    float measure(std::string_view utf8, float fontSize) const;
    // Lines, glyph quads and size. Rasterises missing glyphs into the atlas.
    TextLayout layout(std::string_view utf8, const TextSettings& settings);

    // The glyph atlas (RGBA8, white, coverage in alpha); bumps its version
    // whenever glyphs are added.
    const Texture2D* atlas() const { return m_atlas.get(); }
    int atlasSize() const { return kAtlasSize; }
    // Coverage 0..255 of one atlas texel (tests and tools).
    uint8_t atlasCoverage(int x, int y) const;

private:
    struct Face;
    struct Glyph {
        bool valid = false;       // rasterised and in the atlas
        int x = 0, y = 0;         // atlas texel of the bitmap's top-left corner
        int width = 0, height = 0; // bitmap, texels
        int offsetX = 0, offsetY = 0; // bitmap top-left relative to the pen on the baseline (y down), pixels
    };

    Font();
    const Glyph& glyph(uint32_t codepoint, int pixelSize);
    bool allocate(int width, int height, int& x, int& y);
    void syncAtlasTexture();

    std::string m_path;
    std::unique_ptr<Face> m_face;
    std::unique_ptr<Texture2D> m_atlas;
    std::vector<uint8_t> m_coverage; // atlas alpha, row 0 first
    bool m_atlasDirty = false;
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0; // packing cursor
    std::unordered_map<uint64_t, Glyph> m_glyphs;       // key: pixel size << 32 | code point
    bool m_atlasFullWarned = false;
};

} // namespace platform::ui
