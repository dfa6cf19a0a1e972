#pragma once
// Text placed in the world (number plates, player nicknames). Only holds what
// is shown; the font module lays it out and the GPU side draws it in the
// object's x-y plane, readable from -z.

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/render/RenderListing.h"

#include <string>

namespace platform {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class TextAlignment { Left, Center, Right };

class TextMesh : public Component {
    PLATFORM_COMPONENT(TextMesh)
public:
    const std::string& text() const { return m_text; }
    void setText(std::string text);
    int fontSize() const { return m_fontSize; } // px of the font's glyph raster; 0: the font's own
    void setFontSize(int px);
    float characterSize() const { return m_characterSize; } // m per 10 font px
    void setCharacterSize(float size);
    TextAnchor anchor() const { return m_anchor; }
    void setAnchor(TextAnchor anchor);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    Color color() const { return m_color; }
    void setColor(Color color);
    float lineSpacing() const { return m_lineSpacing; } // multiple of the font's line height
    void setLineSpacing(float spacing);
    const std::string& fontName() const { return m_fontName; } // "" for the default font
    void setFontName(std::string name);

    // Bumped on every change, so a cached layout can be rebuilt.
    uint64_t version() const { return m_version; }

protected:
    void onEnable() final { m_listing.join(*this); }
    void onDisable() final { m_listing.leave(); }

private:
    RenderListing m_listing{RenderListing::Kind::TextMesh};
    std::string m_text;
    int m_fontSize = 0;
    float m_characterSize = 1.0f;
    TextAnchor m_anchor = TextAnchor::UpperLeft;
    TextAlignment m_alignment = TextAlignment::Left;
    Color m_color = Color::white();
    float m_lineSpacing = 1.0f;
    std::string m_fontName;
    uint64_t m_version = 1;
};

} // namespace platform
