#pragma once
// A GPU context without a display: EGL on Mesa's surfaceless platform (no
// window, no pbuffer surface), an OpenGL 3.3 core context and a framebuffer
// object with colour and depth that the screen pass draws into. Tests, CI
// and screenshots render here and read the pixels back.

#include "platform/render/Image.h"
#include "platform/render/RenderSurface.h"

#include <memory>

namespace platform {

class OffscreenContext final : public RenderSurface {
public:
    // nullptr (logged) when EGL or the context is not available.
    static std::unique_ptr<OffscreenContext> create(int width, int height);
    ~OffscreenContext() override;

    // Reallocates the framebuffer; its contents are lost.
    void resize(int width, int height);
    void makeCurrent();

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void bindForDrawing() override;

    // Waits until the GPU has finished every command sent so far.
    void finish();
    // Waits for the GPU and reads the framebuffer, rows top to bottom.
    Image readPixels();

private:
    struct Handles;
    OffscreenContext();
    bool allocate(int width, int height);

    std::unique_ptr<Handles> m_handles;
    int m_width = 0;  // pixels
    int m_height = 0; // pixels
};

} // namespace platform
