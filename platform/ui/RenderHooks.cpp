// The interface's part of every frame the renderer draws: the canvases as
// the screen overlay and the built-in font for 3D text, registered when the
// program starts.

#include "platform/render/Overlay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"

namespace platform::ui {
namespace {

class FontShaper final : public TextShaper {
public:
    const Texture2D* atlas() override {
        Font* font = Font::builtin();
        return font ? font->atlas() : nullptr;
    }
    ShapedText shape(std::string_view utf8, float fontSize, float lineSpacing, TextAnchor alignment) override {
        ShapedText out;
        Font* font = Font::builtin();
        if (!font) return out; // logged by the font
        TextSettings settings;
        settings.fontSize = fontSize;
        settings.lineSpacing = lineSpacing;
        settings.alignment = alignment;
        settings.boxWidth = font->measure(utf8, fontSize);
        const TextLayout layout = font->layout(utf8, settings);
        out.width = layout.width;
        out.height = layout.height;
        out.glyphs.reserve(layout.glyphs.size());
        for (const GlyphQuad& g : layout.glyphs) out.glyphs.push_back({g.min, g.max, g.uvMin, g.uvMax});
        return out;
    }
};

[[maybe_unused]] const bool g_registered = [] {
    static FontShaper shaper;
    TextShaper::setCurrent(&shaper);
    Overlay::setBuilder(&Canvas::buildAll);
    return true;
}();

} // namespace
} // namespace platform::ui
