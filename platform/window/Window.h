#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context (entry
// points through libepoxy), its events pumped by an EventPump.
//
// Sizes are drawable pixels (what the renderer draws into); on high-DPI
// displays they can exceed the window's size in screen units.
//
//   auto window = Window::open({"Drive", 1280, 720});
//   while (!runtime.quitRequested()) {
//       window->pollEvents(runtime);
//       runtime.tick(runtime.paceFrame());
//       renderer.render(*window);
//       window->present();
//   }

#include "platform/render/RenderSurface.h"
#include "platform/window/EventPump.h"

#include <memory>
#include <string>

namespace platform {

class Runtime;

struct WindowSettings {
    std::string title = "Drive";
    int width = 1280;  // pixels
    int height = 720;  // pixels
    bool fullscreen = false; // desktop-sized borderless
    bool vsync = true;
    bool hidden = false;
};

class Window final : public RenderSurface {
public:
    // True when a video driver that shows windows is there (not SDL's
    // offscreen or dummy driver, and an X11 or Wayland display is set).
    static bool displayAvailable();
    // nullptr (logged) when no window or context could be made.
    static std::unique_ptr<Window> open(const WindowSettings& settings);
    ~Window() override;

    // Devices, resize, fullscreen key, pause and close.
    void pollEvents(Runtime& runtime);
    // Shows the frame drawn into the window (waits for vsync when on).
    void present();

    void setFullscreen(bool fullscreen);
    bool fullscreen() const { return m_fullscreen; }
    void toggleFullscreen() { setFullscreen(!m_fullscreen); }
    // False (logged) when the driver refuses; adaptive sync is tried first.
    bool setVsync(bool on);
    bool vsync() const { return m_vsync; }

    // RenderSurface: the window's default framebuffer.
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void bindForDrawing() override;

    EventPump& events() { return m_events; }

private:
    struct Handles;
    Window();
    void refreshSize();

    std::unique_ptr<Handles> m_handles;
    EventPump m_events;
    int m_width = 0;  // drawable pixels
    int m_height = 0; // drawable pixels
    bool m_fullscreen = false;
    bool m_vsync = false;
};

} // namespace platform
