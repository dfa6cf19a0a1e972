#pragma once
// What the renderer takes from the layer above it: the screen overlay drawn
// over the cameras' picture each frame, and the text shaping of 3D text.
// The interface layer registers both when the program starts, so the
// renderer needs nothing of it; without them it draws no overlay and no 3D
// text.

#include "platform/math/Vec2.h"
#include "platform/render/DrawList2D.h"
#include "platform/render/TextMesh.h" // TextAnchor

#include <string_view>
#include <vector>

namespace platform {

namespace Overlay {
// Clears the list and fills it with the overlay of the current runtime.
using Builder = void (*)(DrawList2D& list);
void setBuilder(Builder builder);
Builder builder(); // nullptr: none registered
} // namespace Overlay

// One line-laid block of glyph quads; layout space: origin at the block's
// top-left, x right, y up, pixels of the font size.
struct ShapedGlyph {
    Vec2 min, max;     // pixels
    Vec2 uvMin, uvMax; // atlas texture coordinates of min and max
};
struct ShapedText {
    std::vector<ShapedGlyph> glyphs;
    float width = 0;  // pixels
    float height = 0; // pixels
};

class TextShaper {
public:
    virtual ~TextShaper() = default;
    // The glyph atlas the quads sample; its version moves when glyphs are
    // added. nullptr: no font.
    virtual const Texture2D* atlas() = 0;
    // Lines broken at '\n', aligned within the widest (alignment: its left,
    // centre or right column).
    virtual ShapedText shape(std::string_view utf8, float fontSize, float lineSpacing, TextAnchor alignment) = 0;

    static void setCurrent(TextShaper* shaper); // not owned; lives for the process
    static TextShaper* current();               // nullptr: none registered
};

} // namespace platform
