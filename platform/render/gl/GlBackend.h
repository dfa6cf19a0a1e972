#pragma once
// The OpenGL 3.3 core backend: the only place that makes GL calls for
// drawing. Small and explicit: resources are uploaded by key and version,
// a view is drawn from a list of items, and state is set per pass, never
// left toggled for the next one.
//
// Conventions: those of the render model (Render.h): the frontend hands
// finished view and projection matrices that map to GL clip space; front
// faces wind clockwise on screen; texture rows from the bottom up (row 0 is
// v = 0). Colours are linear 0..1 and written unconverted.
// Lights: colour already multiplied by intensity; ranges in m; spot angles
// as cosines of the half angles.
//
// Batching: opaque items with the same mesh and material are drawn as one
// instanced call, so draw calls grow with distinct meshes and materials,
// not with objects or triangles. Transparent items are drawn back to front,
// neighbours with the same mesh and material still sharing a call.

#include "platform/math/Color.h"
#include "platform/math/Mat4.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"
#include "platform/math/Vec4.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class RenderSurface;
}

namespace platform::gl {

using ResourceKey = uint64_t; // 0: none

// A CPU mesh as the backend uploads it; normals, UVs and colours may be null.
struct MeshArrays {
    const Vec3* positions = nullptr;
    const Vec3* normals = nullptr;
    const Vec2* uvs = nullptr;
    const Color* colors = nullptr;
    size_t vertexCount = 0;
    const uint32_t* indices = nullptr; // triangles, clockwise front faces
    size_t indexCount = 0;
};

struct MaterialState {
    Color color = Color::white();
    Color emission = Color::black(); // added after lighting
    ResourceKey texture = 0;         // a texture or a render target's colour
    Vec4 uvTransform{1, 1, 0, 0};    // uv * xy + zw
    bool transparent = false;        // alpha-blended, drawn after opaque, back to front
    bool lit = true;                 // false: colour and texture only (sprites, text, particles)
    bool castsShadows = true;
    bool doubleSided = false;

    bool operator==(const MaterialState& o) const;
};

struct DrawItem {
    ResourceKey mesh = 0;
    MaterialState material;
    Mat4 model = Mat4::identity();
    float viewDepth = 0.0f; // m along the camera's view, for the transparent order
    int sortOrder = 0;      // transparent: lower first, before depth
    // World bounding sphere, m: casters outside the shadow map's box are
    // skipped. A negative radius: unknown, always cast.
    Vec3 boundsCentre;
    float boundsRadius = -1.0f;
    // A watertight mesh wound outwards: the shadow pass draws only its faces
    // towards the light, which hide the others from it.
    bool closed = false;
    // Cast into the shadow map and drawn nowhere else.
    bool shadowOnly = false;
};

struct LightState {
    enum class Kind { Directional, Point, Spot };
    Kind kind = Kind::Directional;
    Vec3 position;           // m, world (point, spot)
    Vec3 direction{0, -1, 0}; // unit, the way the light travels (directional, spot)
    Color color = Color::white(); // colour x intensity
    float range = 10.0f;      // m (point, spot)
    float cosOuter = 0.7f;    // spot: cos of the half angle where light ends
    float cosInner = 0.8f;    // spot: cos of the half angle where it starts fading
    bool shadows = false;     // directional only: the sun casts the shadow map
    bool softShadows = false; // filtered over the texels around the point, else one lookup
    float shadowStrength = 1.0f; // 0..1, how much light the shadow takes away
};

struct ShadowSettings {
    bool enabled = true;
    bool soft = true;       // false: every light's shadows hard
    float distance = 50.0f; // m from the camera the shadow map covers
    int resolution = 1024;  // pixels per side
};

struct ViewState {
    Mat4 view = Mat4::identity();       // world to GL view space
    Mat4 projection = Mat4::identity(); // GL view space to clip space
    Vec3 eye;                           // m, world
    Vec3 forward{0, 0, 1};              // unit, world
    int viewport[4] = {0, 0, 1, 1};     // pixels in the target: x, y from the bottom left, width, height
    bool clearColor = true;
    bool clearDepth = true;
    Color clear = Color::black();
    Color ambient{0.3f, 0.3f, 0.3f, 1.0f}; // light every lit surface gets
    ShadowSettings shadows;
    ResourceKey target = 0; // a render target; 0: the surface
    // Surface views: multisampling, 0 or 1 off (else up to what the GPU
    // offers). The views draw into a multisampled buffer the size of the
    // surface, copied onto it by resolveScreen.
    int samples = 0;
};

// Screen-space overlay (interface): pixels from the bottom left, straight
// alpha, no depth, no culling, drawn in order. Neighbouring commands with
// the same clipping, each untextured or with the same texture, are drawn
// as one call.
struct OverlayVertex {
    float x = 0, y = 0; // pixels
    float u = 0, v = 0; // v = 0: the texture's first row in memory
    uint8_t rgba[4] = {255, 255, 255, 255};
    float textured = 1; // set by the backend: 0 in an untextured command's call shared with a texture
};
struct OverlayCommand {
    ResourceKey texture = 0; // 0: white
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool clipped = false;
    int scissor[4] = {0, 0, 0, 0}; // pixels: x, y from the bottom left, width, height
};

struct FrameStats {
    int drawCalls = 0;
    int64_t triangles = 0; // sent to be drawn, every instance and pass counted
    int views = 0;
    int meshUploads = 0;
    int textureUploads = 0;
    int picturesKept = 0;   // target views not drawn: their inputs, and so their picture, as last drawn
    int layersKept = 0;     // target views whose opaque layer was copied back, only what blends over it drawn
    int shadowMapsKept = 0; // shadow passes not drawn, likewise
};

class Backend {
public:
    Backend();
    ~Backend(); // needs its context current
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Compiles the programs on the current context; false (logged) on failure.
    bool init();
    bool ready() const;
    // Benchmarks: every step of a frame but the draws and clears, so the
    // renderer's own CPU time can be told from the driver's. Counted as drawn.
    void setDryRun(bool dryRun);
    // Benchmarks: off, every picture and shadow map is drawn again every
    // time, as when everything in them moves.
    void setKeepPictures(bool keep);

    void beginFrame();
    // Frees resources no frame used for a while.
    void endFrame();
    const FrameStats& stats() const;

    // True when the key holds that version (and marks it used): no upload needed.
    bool meshCurrent(ResourceKey key, uint64_t version);
    // Meshes evicted for want of use so far: keys found current before a
    // change of this count need asking again.
    uint64_t meshesFreed() const;
    bool textureCurrent(ResourceKey key, uint64_t version);
    // Uploads when the key is new or the version differs; marks it used.
    void updateMesh(ResourceKey key, uint64_t version, const MeshArrays& mesh);
    // rgba rows bottom to top (v = 0 first). mipmaps: built and sampled from
    // level firstMip on (0 full size, 1 half, ...), the quality's texture limit.
    void updateTexture(ResourceKey key, uint64_t version, int width, int height, const uint8_t* rgba, bool smooth,
                       bool repeat, bool mipmaps = true, int firstMip = 0);
    // A colour texture with depth to draw into; resized when the size differs.
    void updateTarget(ResourceKey key, int width, int height);
    void releaseTarget(ResourceKey key);

    // Clears the view's rectangle and draws the items (left in place).
    // A view into a render target that clears all of it, and is the only
    // view drawing into it, keeps the target's picture instead when it
    // would draw it from the same items, lights and settings as last time
    // (poses within a few micrometres), and copies back its kept opaque
    // layer when only the transparent items changed; the shadow map,
    // likewise, is kept while its casters and the sun's box hold.
    void drawView(RenderSurface& surface, const ViewState& view, std::vector<DrawItem>& items,
                  const std::vector<LightState>& lights);

    // Copies what the multisampled surface views drew onto the surface;
    // nothing when none did this frame. Before the overlay, which needs no
    // multisampling.
    void resolveScreen(RenderSurface& surface);

    // Draws the overlay over the whole surface.
    void drawOverlay(RenderSurface& surface, const std::vector<OverlayVertex>& vertices,
                     const std::vector<uint32_t>& indices, const std::vector<OverlayCommand>& commands);

    // Reads a render target back, rows top to bottom (tests and tools).
    std::vector<uint8_t> readTarget(ResourceKey key, int* width, int* height);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace platform::gl
