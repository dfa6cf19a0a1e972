#pragma once
// Where a frame's screen-space cameras draw: a window's default framebuffer
// or an offscreen framebuffer. The GL backend binds it before the screen pass.

namespace platform {

class RenderSurface {
public:
    virtual ~RenderSurface() = default;
    virtual int width() const = 0;  // pixels
    virtual int height() const = 0; // pixels
    // Makes the surface's context current and binds its framebuffer.
    virtual void bindForDrawing() = 0;
};

} // namespace platform
