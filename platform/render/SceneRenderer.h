#pragma once
// The forward renderer: draws the render model of the loaded scenes through
// the GL backend (platform/render/gl/), on whichever GL context is current.
//
// A frame: cameras with a target texture first, then the screen's, each
// group in depth order; per camera the visible mesh renderers (sub-mesh i
// with material slot i), sprites, 3D text and particles, lit by the scene's
// lights, with the sun's shadow map at the quality level's shadow settings;
// opaque batched by mesh and material, then transparent back to front.
// Then the interface canvases' draw list as a screen-space overlay. Screen
// size (Screen::setSize) follows the surface.
//
// Material mapping, by the shader's property roles: its colour ("_Color",
// "_BaseColor", "_DiffuseColor") and the mesh's vertex colours tint, its main
// texture (a Texture2D or a RenderTexture, with its scale and offset) is
// sampled, its emission is added after lighting; unlit shaders ignore
// lights; render queue 2500 and above, or a transparent shader, blends.

#include "platform/math/Color.h"
#include "platform/render/Image.h"

#include <cstdint>
#include <memory>

namespace platform {

class RenderSurface;
class RenderTexture;
class Runtime;

struct RenderStats {
    int drawCalls = 0;   // this frame, shadow and overlay passes included
    int cameras = 0;     // views drawn
    int meshUploads = 0; // meshes sent to the GPU this frame
    int picturesKept = 0; // render-texture views not drawn again: nothing they show changed
    int layersKept = 0;   // render-texture views that drew only what blends over their kept opaque layer
    int shadowMapsKept = 0; // shadow passes not drawn again, likewise
    int64_t triangles = 0; // sent to be drawn, every instance and pass counted (the driver's vertex work)
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Compiles the programs on the current context; false (logged) without GL 3.3.
    bool init();

    // One frame of the current runtime's scenes.
    void render(RenderSurface& surface);
    void render(Runtime& runtime, RenderSurface& surface);

    const RenderStats& stats() const { return m_stats; }
    // Benchmarks: frames go through every step but the GPU's draws and
    // clears, to time the renderer's own CPU apart from the driver's.
    void setDryRun(bool dryRun);
    // Benchmarks: off, render-texture pictures and shadow maps are drawn
    // again every frame, as when everything in them moves.
    void setKeepPictures(bool keep);

    // A created render texture's pixels as last drawn (tests and tools);
    // empty when it was never drawn.
    Image readRenderTexture(const RenderTexture& texture);

    Color ambient{0.32f, 0.34f, 0.38f, 1.0f}; // light every lit surface gets, linear

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    RenderStats m_stats;
};

} // namespace platform
