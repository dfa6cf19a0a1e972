#include "platform/render/TextMesh.h"

#include "platform/core/TypeRegistry.h"

namespace platform {

void TextMesh::setText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    ++m_version;
}
void TextMesh::setFontSize(int px) {
    m_fontSize = px < 0 ? 0 : px;
    ++m_version;
}
void TextMesh::setCharacterSize(float size) {
    m_characterSize = size;
    ++m_version;
}
void TextMesh::setAnchor(TextAnchor anchor) {
    m_anchor = anchor;
    ++m_version;
}
void TextMesh::setAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    ++m_version;
}
void TextMesh::setColor(Color color) {
    m_color = color;
    ++m_version;
}
void TextMesh::setLineSpacing(float spacing) {
    m_lineSpacing = spacing;
    ++m_version;
}
void TextMesh::setFontName(std::string name) {
    m_fontName = std::move(name);
    ++m_version;
}

} // namespace platform

using platform::TextMesh;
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
