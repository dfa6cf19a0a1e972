// Font metrics, measuring, wrapping and alignment, and label glyph quads.

#include "UITestSupport.h"

#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

using namespace platform;
using namespace platform::ui;
using testing_support::UITest;

namespace {

// Text is checked from single measurements up to the draw list: font widths and line heights come
// first, then wrapping and alignment, UTF-8 decoding, font loading and finally a label on a
// canvas. Expected positions are computed from the font's own measurements rather than fixed pixel
// numbers, so the tests do not depend on exact glyph widths. The tests share the built-in font
// through this accessor, which throws when the font is missing so that a test fails with a clear
// message instead of dereferencing null.
Font& font() {
    Font* f = Font::builtin();
    if (!f) throw std::runtime_error("the built-in font is missing");
    return *f;
}

TEST(UIFont, WidthGrowsWithTheStringAndScalesWithSize) {
    const float a = font().measure("Start", 20);
    const float b = font().measure("Start engine", 20);
    EXPECT_GT(a, 0);
    // The factor leaves a tenth of the added width as slack, so the parts need not add up exactly
    // to the whole.
    EXPECT_GT(b, a + font().measure(" engine", 20) * 0.9f);
    EXPECT_NEAR(font().measure("Start", 40), 2 * a, 1e-3f);
    // The widest line counts.
    EXPECT_NEAR(font().measure("Start\nStart engine\nGo", 20), b, 1e-3f);
    EXPECT_EQ(font().measure("", 20), 0.0f);
    EXPECT_GT(font().lineHeight(20), font().ascent(20));
}

TEST(UIFont, WrapsAtWordsThenInsideWordsTooLongForTheBox) {
    TextSettings s;
    s.fontSize = 20;
    s.wrap = true;
    const float word = font().measure("parcare", 20);
    // Four words therefore make two lines of two: a pair needs two words and a space, while three
    // words alone already exceed 2.5 word widths.
    s.boxWidth = word * 2.5f; // two words fit, three do not
    TextLayout layout = font().layout("parcare parcare parcare parcare", s);
    ASSERT_EQ(layout.lines.size(), 2u);
    for (const TextLine& line : layout.lines) EXPECT_LE(line.width, s.boxWidth + 1e-3f);
    EXPECT_NEAR(layout.height, 2 * font().lineHeight(20), 1e-3f);

    // A word longer than the box breaks inside itself and nothing is lost.
    s.boxWidth = word * 0.5f;
    layout = font().layout("parcare", s);
    EXPECT_GE(layout.lines.size(), 2u);
    // One quad for each of the seven letters, so breaking inside the word neither drops a letter
    // nor adds a hyphen.
    EXPECT_EQ(layout.glyphs.size(), 7u);

    // Without wrapping there is one line per explicit break.
    s.wrap = false;
    layout = font().layout("a b c\nd", s);
    EXPECT_EQ(layout.lines.size(), 2u);
}

TEST(UIFont, AlignmentPlacesLinesInTheBox) {
    TextSettings s;
    s.fontSize = 16;
    s.boxWidth = 300;
    s.boxHeight = 100;
    const float w = font().measure("Garaj", 16);
    struct Case {
        TextAnchor anchor;
        float x;   // left edge of the line
        float top; // distance of the text block from the box's top
    };
    const float h = font().lineHeight(16);
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},
        {TextAnchor::MiddleCenter, (300 - w) / 2, (100 - h) / 2},
        {TextAnchor::LowerRight, 300 - w, 100 - h},
    };
    for (const Case& c : cases) {
        s.alignment = c.anchor;
        const TextLayout layout = font().layout("Garaj", s);
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_NEAR(layout.lines[0].x, c.x, 1e-3f);
        // The y axis points up from the box's top edge, so positions inside the box are negative.
        // The baseline lies one ascent below the top of the text block.
        EXPECT_NEAR(layout.lines[0].baseline, -(c.top + font().ascent(16)), 1e-3f);
    }
}

TEST(UIFont, RomanianLettersHaveGlyphsInTheAtlas) {
    for (uint32_t cp : utf8::decode("șțăîâȘȚĂÎÂ")) EXPECT_TRUE(font().hasGlyph(cp)) << cp;
    TextSettings s;
    s.fontSize = 24;
    const TextLayout layout = font().layout("Mașină țară", s);
    ASSERT_EQ(layout.glyphs.size(), 10u); // the space draws nothing
    // Each glyph quad covers inked texels of the atlas.
    const GlyphQuad& sh = layout.glyphs[2]; // ș
    EXPECT_EQ(sh.codepoint, 0x219u);
    const Texture2D* atlas = font().atlas();
    ASSERT_NE(atlas, nullptr);
    int inked = 0;
    // Texture coordinates run from 0 to 1, so multiplying by the atlas size gives the texel range
    // of this glyph.
    const int x0 = static_cast<int>(sh.uvMin.x * atlas->width()), x1 = static_cast<int>(sh.uvMax.x * atlas->width());
    const int y0 = static_cast<int>(sh.uvMin.y * atlas->height()), y1 = static_cast<int>(sh.uvMax.y * atlas->height());
    // Counts texels that are more than about half opaque; a quad pointing at an empty part of the
    // atlas would count none.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) inked += atlas->getPixel32(x, y).a > 128;
    EXPECT_GT(inked, 10);
    // The comma below ș reaches under the baseline.
    EXPECT_LT(sh.min.y, layout.lines[0].baseline - 1);
}

TEST(UIFont, MalformedUtf8LaysOutAsReplacementCharacters) {
    EXPECT_EQ(utf8::decode("a\xC3"), (std::vector<uint32_t>{'a', utf8::kReplacement}));
    // A three-byte sequence cut short after two bytes gives one replacement per byte, not one for
    // the whole sequence.
    EXPECT_EQ(utf8::decode("\xE2\x82"), (std::vector<uint32_t>{utf8::kReplacement, utf8::kReplacement}));
    EXPECT_EQ(utf8::decode("\xC0\xAF"), (std::vector<uint32_t>{utf8::kReplacement, utf8::kReplacement})); // overlong
    // Lengths and prefixes count code points, not bytes: this word has four letters in six bytes,
    // and its first two letters take three bytes.
    EXPECT_EQ(utf8::length("țară"), 4u);
    EXPECT_EQ(utf8::prefix("țară", 2), "ța");
    std::string s = "aș";
    // Removes both bytes of the last letter; dropping just one would leave a broken sequence
    // behind.
    EXPECT_TRUE(utf8::popBack(s));
    EXPECT_EQ(s, "a");
    TextSettings settings;
    EXPECT_EQ(font().layout("\xFF", settings).glyphs.size(), 1u);
}

TEST(UIFont, MissingFontFileIsLoggedNotThrown) {
    LogCapture log;
    Log::setConsoleEnabled(false);
    EXPECT_EQ(Font::load("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(Font::load(TEST_DATA_DIR "/NotJson.json"), nullptr);
    // Names from data stay inside the font folder.
    EXPECT_EQ(Font::named("../../../etc/passwd"), nullptr);
    EXPECT_NE(Font::named("DejaVuSans-Bold"), nullptr);
    EXPECT_EQ(Font::named(""), Font::builtin());
    Log::setConsoleEnabled(true);
    // Two failed loads and one refused name log an error each. The bold font and the empty name,
    // which gives the built-in font, must log none.
    EXPECT_EQ(log.count(LogLevel::Error), 3u);
}

TEST_F(UITest, LabelPreferredSizeAndGlyphQuadsInsideItsRectangle) {
    RectTransform* rt = rect(nullptr, "label", {0.5f, 0.5f}, {0, 0}, {200, 40});
    auto* label = rt->object().addComponent<Text>();
    label->fontSize = 20;
    label->text = "Viteză";
    EXPECT_NEAR(label->preferredWidth(), font().measure("Viteză", 20), 1e-3f);

    // Wrapping at the rectangle makes the preferred height grow by whole lines.
    label->text = "un text destul de lung pentru două rânduri sau mai multe";
    // Dividing by the line height gives the number of lines, which must come out whole. The wrap
    // width is the label's 200 units.
    const float lines = label->preferredHeight() / font().lineHeight(20);
    EXPECT_NEAR(lines, std::round(lines), 1e-3f);
    EXPECT_GE(lines, 2.0f);

    label->text = "Viteză";
    label->alignment = TextAnchor::MiddleCenter;
    UIDrawList list;
    Canvas::buildAll(list);
    // The canvas and the bare rectangle draw nothing themselves, so the label's single command is
    // the whole list.
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, font().atlas());
    // Six letters, each a quad of two triangles with six indices, make 36.
    EXPECT_EQ(list.commands[0].indexCount, 6u * 6u);
    const Rect box = rt->worldRect();
    for (const UIVertex& v : list.vertices) {
        EXPECT_TRUE(box.contains(v.position)) << v.position.x << ", " << v.position.y;
        EXPECT_EQ(v.color, toColor32(Text::kDefaultColor));
    }

    // Truncation drops lines that do not fit the height.
    label->text = "unu\ndoi\ntrei";
    label->verticalOverflow = Text::VerticalOverflow::Truncate;
    // Room for two and a half lines: the third would be cut, so it is dropped whole. The remaining
    // two lines hold six letters.
    rt->sizeDelta.y = font().lineHeight(20) * 2.5f;
    label->alignment = TextAnchor::UpperLeft;
    Canvas::buildAll(list);
    EXPECT_EQ(list.commands[0].indexCount, 6u * 6u); // "unu" and "doi"
}

} // namespace
