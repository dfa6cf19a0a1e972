#pragma once
// The operating system's event queue, drained once per frame.
//
// Devices go into the input system through the same injection calls tests
// use: keys by name, the mouse in pixels from the bottom left of its window,
// every game controller into the one gamepad (hot-plug: connected while at
// least one is attached), touch fingers in pixels from the bottom left, the
// accelerometer in g. Window focus lost or minimised pauses the application
// (Runtime::setApplicationPaused), focus back unpauses; closing quits.
//
// Works without a window (SDL's offscreen or dummy video driver): tests push
// events with SDL_PushEvent and pump them.

#include <functional>
#include <memory>

namespace platform {

class Runtime;

class EventPump {
public:
    EventPump();  // starts the event, game controller and sensor subsystems
    ~EventPump(); // closes the controllers and sensors it opened
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // False (logged) when the event subsystem could not start.
    bool ok() const { return m_ok; }

    // Drains every queued event into the input system and the runtime.
    void pump(Runtime& runtime);

    // Attached game controllers.
    int controllerCount() const;
    // Focus lost or minimised, as last reported to the runtime.
    bool applicationPaused() const;

    // Pixels touches map to when the event names no window.
    void setSurfaceSize(int width, int height);

    // Window size changed: drawable pixels.
    std::function<void(int width, int height)> onResize;
    // F11 or Alt+Enter.
    std::function<void()> onToggleFullscreen;

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_ok = false;
};

} // namespace platform
