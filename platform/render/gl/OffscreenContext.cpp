/*
 * Creates an OpenGL 3.3 core context through EGL with no window or surface, and gives it a
 * framebuffer object of renderbuffers to draw into. The factory brings up display, context and
 * storage in that order and hands out an object only when all of it succeeded. After that, callers
 * bind for drawing, render, and read the pixels back as an image with its top row first. The
 * public operations make the context current themselves, so they change the calling thread's
 * current context as a side effect.
 */
#include "platform/render/gl/OffscreenContext.h"

#include "platform/base/Log.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace platform {

// Null handles and zero names mean "not created yet"; the destructor and allocate() rely on this
// to tell how far setup got.
struct OffscreenContext::Handles {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
};

namespace {
std::string eglErrorText() {
    // Reading the error also resets it, so this is called once, straight after the failing call.
    // The text needs at most 20 characters and a terminator, which fits.
    char buf[32];
    std::snprintf(buf, sizeof buf, "EGL error 0x%04x", static_cast<unsigned>(eglGetError()));
    return buf;
}
} // namespace

OffscreenContext::OffscreenContext() : m_handles(std::make_unique<Handles>()) {}

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height) {
    // Owned from the start, so each early return below runs the destructor on whatever exists by
    // then.
    std::unique_ptr<OffscreenContext> c(new OffscreenContext());
    Handles& h = *c->m_handles;
    // Asked without a display, this looks at the client extensions, which must be checked before a
    // platform display can be requested.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        Log::error("EGL has no surfaceless platform (Mesa's EGL and GL drivers are needed)");
        return nullptr;
    }
    h.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (h.display == EGL_NO_DISPLAY || !eglInitialize(h.display, &major, &minor)) {
        Log::error("EGL surfaceless display could not start: " + eglErrorText());
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    eglChooseConfig(h.display, configAttribs, &config, 1, &configs);
    if (!eglBindAPI(EGL_OPENGL_API)) {
        Log::error("EGL has no desktop OpenGL: " + eglErrorText());
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // When no config matched, the context is created without one, which is enough here because no
    // EGL surface is ever attached.
    h.context = eglCreateContext(h.display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (h.context == EGL_NO_CONTEXT) {
        Log::error("OpenGL 3.3 core context could not be created: " + eglErrorText());
        return nullptr;
    }
    // allocate() makes GL calls, so the context has to be current first.
    c->makeCurrent();
    if (!c->allocate(width, height)) return nullptr;
    return c;
}

OffscreenContext::~OffscreenContext() {
    Handles& h = *m_handles;
    // Without a context there is nothing to delete and no GL call may be made. If setup stopped
    // before allocate(), the names are 0, which GL ignores.
    if (h.context != EGL_NO_CONTEXT) {
        makeCurrent();
        glDeleteFramebuffers(1, &h.framebuffer);
        glDeleteRenderbuffers(1, &h.colour);
        glDeleteRenderbuffers(1, &h.depth);
        // A context still current would only be marked for deletion, so it is released first.
        eglMakeCurrent(h.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(h.display, h.context);
    }
    // The display stays initialised: EGL displays are process-wide and a
    // later context reuses it.
}

void OffscreenContext::makeCurrent() {
    eglMakeCurrent(m_handles->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_handles->context);
}

bool OffscreenContext::allocate(int width, int height) {
    Handles& h = *m_handles;
    // Sizes below 1 are raised to 1, since an attachment without area leaves the framebuffer
    // incomplete: 0 x -5 becomes 1 x 1.
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    // Names are generated once; later calls give the same renderbuffers new storage, which
    // discards their previous contents.
    if (!h.framebuffer) {
        glGenFramebuffers(1, &h.framebuffer);
        glGenRenderbuffers(1, &h.colour);
        glGenRenderbuffers(1, &h.depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, h.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_width, m_height);
    glBindRenderbuffer(GL_RENDERBUFFER, h.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_width, m_height);
    // Stays bound on return, so drawing can follow directly.
    glBindFramebuffer(GL_FRAMEBUFFER, h.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, h.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, h.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::error("Offscreen framebuffer incomplete");
        return false;
    }
    return true;
}

void OffscreenContext::resize(int width, int height) {
    makeCurrent();
    allocate(width, height);
}

void OffscreenContext::bindForDrawing() {
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_handles->framebuffer);
}

void OffscreenContext::finish() {
    makeCurrent();
    glFinish();
}

Image OffscreenContext::readPixels() {
    bindForDrawing();
    glFinish();
    Image image;
    image.width = m_width;
    image.height = m_height;
    image.rgba.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4);
    // Rows are written without padding, matching the width * 4 bytes per row that the buffer is
    // sized for.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL rows run bottom to top.
    const size_t row = static_cast<size_t>(m_width) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows in pairs from the outside in. With height 5, rows 0 and 4, then 1 and 3 change
    // places, and row 2 stays.
    for (int y = 0; y < m_height / 2; ++y) {
        uint8_t* top = image.rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* bottom = image.rgba.data() + static_cast<size_t>(m_height - 1 - y) * row;
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return image;
}

} // namespace platform
