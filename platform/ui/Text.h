#pragma once
// Text label: UTF-8 text laid out by a Font in the element's rectangle.
// fontSize is in canvas units; glyphs are rasterised at the size they cover
// on screen so that scaled canvases stay sharp.

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace platform::ui {

class Text : public Graphic {
    PLATFORM_COMPONENT(Text)
public:
    enum class HorizontalOverflow { Wrap, Overflow };
    enum class VerticalOverflow { Truncate, Overflow };

    static constexpr Color kDefaultColor{0.196f, 0.196f, 0.196f, 1.0f};
    static constexpr float kDefaultFontSize = 14; // canvas units per em

    Text() { color = kDefaultColor; }

    std::string text;
    Font* font = nullptr; // nullptr: Font::builtin(); fonts live for the process

    // Data files name the font ("DejaVuSans-Bold"); "" is the built-in one.
    std::string fontName() const { return font ? m_fontName : std::string(); }
    void setFontName(const std::string& name);
    float fontSize = kDefaultFontSize; // canvas units per em
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    // Shrinks the text (not below minFontSize) until it fits its rectangle's
    // width on one line: a caption whose translation runs longer.
    bool bestFit = false;
    float minFontSize = 10; // canvas units per em
    VerticalOverflow verticalOverflow = VerticalOverflow::Overflow; // Truncate drops lines that do not fit

    Font* resolvedFont() const;
    // fontSize, or with bestFit the size that fits the current rectangle.
    float fittedFontSize() const;
    // Unwrapped size of the text, canvas units.
    float preferredWidth() const;
    // Height of the text wrapped at the current rectangle width.
    float preferredHeight() const;
    // Layout in canvas units at the current rectangle (layout space of Font.h);
    // without glyphs: lines and sizes only.
    TextLayout currentLayout(bool withGlyphs = true) const;

    void populate(UIDrawList& list, const GraphicContext& ctx) override;
    bool drawKey(DrawKey& key) const override;

private:
    std::string m_fontName;
    TextSettings settingsFor(const Rect& rect, float scale) const;
    float fittedFontSize(float boxWidth) const;
};

} // namespace platform::ui
