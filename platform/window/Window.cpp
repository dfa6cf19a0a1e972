/*
 * Creates an SDL window with its OpenGL context and keeps one drawable size in step between the
 * window, the event pump and Screen. Opening goes in a fixed order: video subsystem, context
 * attributes, window, context, and only then vsync, fullscreen and size, which need what came
 * before. Resize and fullscreen events come back through pollEvents into the callbacks installed
 * at the end of opening, and from there to refreshSize.
 */
#include "platform/window/Window.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlContextInfo.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace platform {

struct Window::Handles {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

namespace {
bool headlessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}
} // namespace

bool Window::displayAvailable() {
    // A headless driver wins even when DISPLAY is set, as no window would be shown.
    if (headlessDriver(std::getenv("SDL_VIDEODRIVER"))) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

Window::Window() : m_handles(std::make_unique<Handles>()) {}

std::unique_ptr<Window> Window::open(const WindowSettings& settings) {
    // The click that brings the window to the front also presses what it lands on.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("SDL video could not start: ") + SDL_GetError());
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<Window> w(new Window());
    // SDL reads these attributes when the window and context are created; setting them later would
    // not change either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    w->m_handles->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            settings.width, settings.height, flags);
    if (!w->m_handles->window) {
        Log::error(std::string("Window could not be created: ") + SDL_GetError());
        // Without a window the destructor skips its own quit, so the successful init is balanced
        // here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->m_handles->context = SDL_GL_CreateContext(w->m_handles->window);
    if (!w->m_handles->context) {
        Log::error(std::string("OpenGL 3.3 core context could not be created: ") + SDL_GetError());
        return nullptr; // the destructor closes the window
    }
    Log::info("OpenGL " + gl::contextDescription());
    w->setVsync(settings.vsync);
    if (settings.fullscreen) w->setFullscreen(true);
    w->refreshSize();
    // The window stays at this heap address when the unique_ptr moves, and the pump holding the
    // callbacks is its member, so the pointer stays valid for them.
    Window* self = w.get();
    w->m_events.onResize = [self](int, int) { self->refreshSize(); };
    w->m_events.onToggleFullscreen = [self] { self->toggleFullscreen(); };
    return w;
}

Window::~Window() {
    // The context goes before the window it was created for.
    if (m_handles->context) SDL_GL_DeleteContext(m_handles->context);
    if (m_handles->window) {
        SDL_DestroyWindow(m_handles->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void Window::refreshSize() {
    // Asks SDL afresh instead of taking the size from the event, so every caller ends up with the
    // same drawable pixels.
    SDL_GL_GetDrawableSize(m_handles->window, &m_width, &m_height);
    m_events.setSurfaceSize(m_width, m_height);
    Screen::setSize(m_width, m_height); // the interface lays out before the first frame is drawn
}

void Window::pollEvents(Runtime& runtime) { m_events.pump(runtime); }

void Window::present() { SDL_GL_SwapWindow(m_handles->window); }

void Window::setFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(m_handles->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::warning(std::string("Fullscreen switch refused: ") + SDL_GetError());
        return;
    }
    // Reached only on success: after a refusal the flag keeps the old mode, and the next toggle
    // tries the same switch again.
    m_fullscreen = fullscreen;
    refreshSize();
}

bool Window::setVsync(bool on) {
    m_vsync = false;
    if (!on) return SDL_GL_SetSwapInterval(0) == 0;
    // Interval -1 is adaptive sync, which lets a late frame swap at once; 1 is plain vsync for
    // drivers without it.
    if (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0) {
        m_vsync = true;
        return true;
    }
    Log::warning(std::string("Vsync not available: ") + SDL_GetError());
    return false;
}

void Window::bindForDrawing() {
    // GL calls act on the current context, so this one is made current before its framebuffer is
    // bound.
    SDL_GL_MakeCurrent(m_handles->window, m_handles->context);
    gl::bindDefaultFramebuffer();
}

} // namespace platform
