#pragma once
// The screen-space draw list the renderer draws as an overlay, in order,
// after the 3D scene. The interface layer above fills it each frame (see
// Overlay.h); it never calls the GPU, and this list is the whole interface
// between the two.
//
// Conventions for the renderer:
//   - positions in pixels, origin at the bottom-left corner of the screen,
//     x right, y up (the same as pointer positions); an orthographic
//     projection of (0, 0)-(screenWidth, screenHeight) draws them;
//   - triangles of indices into `vertices`, either winding: draw with culling off;
//   - colour: 8-bit straight (not premultiplied) alpha, blended
//     src * a + dst * (1 - a), no depth test or write;
//   - texel = texture sample (white when the command has no texture) times
//     the vertex colour; glyph atlases are white with coverage in alpha; a
//     render texture is sampled as a camera last drew it (rows bottom-up too);
//   - scissor: when `clipped`, pixels outside `scissor` (same origin) are dropped;
//   - commands in draw order: later commands cover earlier ones.

#include "platform/math/Color.h"
#include "platform/math/Vec2.h"
#include "platform/math/Rect.h"
#include "platform/render/Texture.h"

#include <cstdint>
#include <vector>

namespace platform {

struct DrawVertex2D {
    Vec2 position; // pixels from the bottom-left of the screen
    Vec2 uv;       // texture coordinates: (0, 0) the first texel of row 0 (Texture2D rows run bottom-up)
    Color32 color;
};

struct DrawCommand2D {
    const Texture* texture = nullptr;   // Texture2D or RenderTexture; nullptr: untextured (white); valid while the frame is drawn
    uint32_t firstIndex = 0;            // into DrawList2D::indices
    uint32_t indexCount = 0;            // multiple of 3
    bool clipped = false;
    Rect scissor;                       // pixels, used when clipped
};

// State shared by the triangles of one command.
struct DrawState2D {
    const Texture* texture = nullptr;
    bool clipped = false;
    Rect scissor; // pixels
    bool operator==(const DrawState2D& o) const {
        return texture == o.texture && clipped == o.clipped && (!clipped || scissor == o.scissor);
    }
};

class DrawList2D {
public:
    std::vector<DrawVertex2D> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand2D> commands;
    Vec2 screenSize; // pixels the list was built for

    void clear();
    bool empty() const { return commands.empty(); }

    // Quad from four corners in order bottom-left, top-left, top-right,
    // bottom-right, with their uvs. Appends to the last command when the
    // state matches, else opens a new one. Fully transparent quads and
    // fans change no pixel and are left out.
    void addQuad(const Vec2 (&corners)[4], const Vec2 (&uvs)[4], Color32 color, const DrawState2D& state);
    // Triangle fan around verts[0] (convex polygons).
    void addFan(const std::vector<DrawVertex2D>& verts, const DrawState2D& state);
    // Another list's triangles after this one's, its commands joined to the
    // last one here when their state matches (as if built in one go).
    void append(const DrawList2D& other);

private:
    DrawCommand2D& commandFor(const DrawState2D& state);
};

} // namespace platform
