/*
 * Turns a string and its style into glyph quads, and answers size questions about the same text.
 * Drawing and currentLayout both go through settingsFor, which picks the font size and scales it
 * together with the box. Queries use scale 1 and so stay in canvas units, while populate lays out
 * at screen size and divides the quads back. No result is cached here, so a query measures or lays
 * out again.
 */
#include "platform/ui/Text.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace platform::ui {

namespace {
constexpr float kFitSlack = 0.01f; // pixels a line may overhang the box and still count as fitting
}

// The name is kept beside the pointer because fontName() returns it only while font is set; an
// empty name goes back to the built-in font.
void Text::setFontName(const std::string& name) {
    m_fontName = name;
    font = name.empty() ? nullptr : Font::named(name);
}

Font* Text::resolvedFont() const { return font ? font : Font::builtin(); }

float Text::fittedFontSize(float boxWidth) const {
    Font* f = resolvedFont();
    if (!bestFit || !f || text.empty() || boxWidth <= 0) return fontSize;
    const float width = f->measure(text, fontSize);
    // Text that already fits keeps its size; best fit only shrinks.
    if (width <= boxWidth) return fontSize;
    // Advances grow with the size nearly in proportion, not exactly (hinting): check, and step down.
    const float floor = std::min(minFontSize, fontSize);
    // With fontSize 14, minFontSize 10, a box of 100 and a measured 125, this gives 14 * 100 / 125
    // * 0.97, about 10.9. A box of 50 would give 5.4 and is raised to 10.
    float size = std::max(floor, fontSize * boxWidth / width * 0.97f);
    // At most eight steps of 5%; at the floor the text may still be wider than the box.
    for (int i = 0; i < 8 && size > floor && f->measure(text, size) > boxWidth * 0.97f; ++i)
        size = std::max(floor, size * 0.95f);
    return size;
}

float Text::fittedFontSize() const {
    const RectTransform* rt = rectTransform();
    return rt ? fittedFontSize(rt->rect().width) : fontSize;
}

TextSettings Text::settingsFor(const Rect& rect, float scale) const {
    TextSettings s;
    // The fit is decided in canvas units and scaled afterwards, so the screen scale does not
    // change which size is chosen.
    s.fontSize = fittedFontSize(rect.width) * scale;
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    s.wrap = horizontalOverflow == HorizontalOverflow::Wrap;
    s.boxWidth = rect.width * scale;
    s.boxHeight = rect.height * scale;
    return s;
}

float Text::preferredWidth() const {
    Font* f = resolvedFont();
    return f ? f->measure(text, fittedFontSize()) : 0.0f;
}

float Text::preferredHeight() const {
    Font* f = resolvedFont();
    const RectTransform* rt = rectTransform();
    if (!f || !rt) return 0.0f;
    return currentLayout(false).height;
}

TextLayout Text::currentLayout(bool withGlyphs) const {
    Font* f = resolvedFont();
    const RectTransform* rt = rectTransform();
    if (!f || !rt) return {};
    TextSettings s = settingsFor(rt->rect(), 1.0f);
    s.glyphs = withGlyphs;
    return f->layout(text, s);
}

bool Text::drawKey(DrawKey& key) const {
    addColorKey(key);
    key.addText(text);
    // The resolved font, so a null font and an explicit built-in one give the same key.
    key.add(resolvedFont());
    key.add(fontSize);
    key.add(lineSpacing);
    key.add(alignment);
    key.add(horizontalOverflow);
    key.add(bestFit);
    key.add(minFontSize);
    key.add(verticalOverflow);
    return true;
}

void Text::populate(UIDrawList& list, const GraphicContext& ctx) {
    Font* f = resolvedFont();
    if (!f || text.empty()) return;
    const float scale = ctx.toScreen.scaleX();
    // Also keeps the divisions by scale below defined.
    if (scale <= 0.0f) return;
    const TextSettings settings = settingsFor(ctx.rect, scale);
    const TextLayout layout = f->layout(text, settings);
    const Color32 color = toColor32(drawColor(ctx.alpha));
    UIDrawState state = ctx.state;
    state.texture = f->atlas();
    const float lineStep = f->lineHeight(settings.fontSize) * settings.lineSpacing;
    const Vec2 topLeft{ctx.rect.xMin(), ctx.rect.yMax()};
    for (const GlyphQuad& q : layout.glyphs) {
        if (verticalOverflow == VerticalOverflow::Truncate) {
            // Distance of the line's top below the box's top, in screen pixels. With a line step
            // of 20 and a box height of 50, tops at 0 and 20 are drawn; the one at 40 would end at
            // 60 and is dropped.
            const float lineTop = -(layout.lines[static_cast<size_t>(q.line)].baseline + f->ascent(settings.fontSize));
            if (lineTop + lineStep > settings.boxHeight + kFitSlack || lineTop < -kFitSlack) continue;
        }
        // The quads are already at screen size; dividing here cancels the scale that toScreen
        // applies again.
        const Vec2 lo = topLeft + q.min / scale, hi = topLeft + q.max / scale;
        const Vec2 corners[4] = {ctx.toScreen.apply(lo), ctx.toScreen.apply({lo.x, hi.y}), ctx.toScreen.apply(hi),
                                 ctx.toScreen.apply({hi.x, lo.y})};
        const Vec2 uvs[4] = {q.uvMin, {q.uvMin.x, q.uvMax.y}, q.uvMax, {q.uvMax.x, q.uvMin.y}};
        list.addQuad(corners, uvs, color, state);
    }
}

PLATFORM_REGISTER_ENUM(Text::HorizontalOverflow, "Wrap", "Overflow");
PLATFORM_REGISTER_ENUM(Text::VerticalOverflow, "Truncate", "Overflow");
PLATFORM_REGISTER_COMPONENT(Text, Graphic) {
    t.field("text", &Text::text);
    // A property, so that loading a name also looks up the font.
    t.property("font", &Text::fontName, &Text::setFontName);
    t.field("fontSize", &Text::fontSize);
    t.field("lineSpacing", &Text::lineSpacing);
    t.field("alignment", &Text::alignment);
    t.field("horizontalOverflow", &Text::horizontalOverflow);
    t.field("bestFit", &Text::bestFit);
    t.field("minFontSize", &Text::minFontSize);
    t.field("verticalOverflow", &Text::verticalOverflow);
}

} // namespace platform::ui
