/*
 * Setters for 3D text that count real changes in one version number, so that whoever caches a
 * layout can compare versions instead of all the fields. The registered properties use the same
 * setters, so values written through them are counted too.
 */
#include "platform/render/TextMesh.h"

#include "platform/core/TypeRegistry.h"

namespace platform {

// Every change bumps the version so a cached layout is rebuilt.
template <class T>
static void change(T& member, T value, uint64_t& version) {
    // Setting an equal value leaves the version alone, so code may set the same text every frame
    // without forcing a new layout.
    if (member == value) return;
    member = std::move(value);
    ++version;
}

void TextMesh::setText(std::string text) { change(m_text, std::move(text), m_version); }
// Clamped before the comparison: -5 on a size that is already 0 changes nothing.
void TextMesh::setFontSize(int px) { change(m_fontSize, px < 0 ? 0 : px, m_version); }
void TextMesh::setCharacterSize(float size) { change(m_characterSize, size, m_version); }
void TextMesh::setAnchor(TextAnchor anchor) { change(m_anchor, anchor, m_version); }
void TextMesh::setAlignment(TextAlignment alignment) { change(m_alignment, alignment, m_version); }
void TextMesh::setColor(Color color) { change(m_color, color, m_version); }
void TextMesh::setLineSpacing(float spacing) { change(m_lineSpacing, spacing, m_version); }
void TextMesh::setFontName(std::string name) { change(m_fontName, std::move(name), m_version); }

} // namespace platform

using platform::TextMesh;
// The names carry no enumerator beside them, so their order has to follow the enum's declaration.
PLATFORM_REGISTER_ENUM(platform::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                       "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");
PLATFORM_REGISTER_ENUM(platform::TextAlignment, "Left", "Center", "Right");
PLATFORM_REGISTER_COMPONENT(TextMesh, platform::Component) {
    t.property("text", &TextMesh::text, &TextMesh::setText);
    t.property("fontSize", &TextMesh::fontSize, &TextMesh::setFontSize);
    t.property("characterSize", &TextMesh::characterSize, &TextMesh::setCharacterSize);
    t.property("anchor", &TextMesh::anchor, &TextMesh::setAnchor);
    t.property("alignment", &TextMesh::alignment, &TextMesh::setAlignment);
    t.property("color", &TextMesh::color, &TextMesh::setColor);
    t.property("lineSpacing", &TextMesh::lineSpacing, &TextMesh::setLineSpacing);
    t.property("font", &TextMesh::fontName, &TextMesh::setFontName);
}
