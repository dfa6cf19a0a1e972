/*
 * Drains SDL's event queue on each pump and passes it on: keys, buttons, sticks, touches and
 * acceleration to InputSystem, quit and pause to the Runtime, resize and fullscreen to callbacks.
 * The constructor starts the SDL subsystems and opens the devices present; if the start fails,
 * pump does nothing. State keeps what must outlast a single event, such as open handles, stick
 * positions, focus and the surface size. Positions are converted from SDL's top-left origin to a
 * bottom-left one on the way.
 */
#include "platform/window/EventPump.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace platform {
namespace {

constexpr float kAxisScale = 1.0f / 32767.0f; // SDL stick and trigger units to -1..1
constexpr float kStandardGravity = 9.80665f;  // m/s^2 per g
// Start and shutdown use the same mask, because SDL counts uses per subsystem and the two must
// balance.
constexpr Uint32 kSubsystems = SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR;

// Our key names by SDL scancode (layout-independent: "w" is the key where W sits).
const char* keyName(SDL_Scancode code) {
    // Built on the first call and not changed afterwards, so the c_str() pointers returned below
    // stay valid.
    static const std::map<SDL_Scancode, std::string> names = [] {
        std::map<SDL_Scancode, std::string> m;
        // Formatted rather than concatenated: GCC 12 warns falsely on string appends here.
        const auto numbered = [](const char* prefix, int i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s%d", prefix, i);
            return std::string(buf);
        };
        // Relies on SDL numbering the letters consecutively. The digits run from 1 to 9 with 0
        // after them, which is why 0 has its own entry, on the keypad as well.
        for (int i = 0; i < 26; ++i)
            m.emplace(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), std::string(1, static_cast<char>('a' + i)));
        for (int i = 0; i < 9; ++i)
            m.emplace(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), std::string(1, static_cast<char>('1' + i)));
        m.emplace(SDL_SCANCODE_0, "0");
        for (int i = 0; i < 12; ++i) m.emplace(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), numbered("f", i + 1));
        for (int i = 0; i < 9; ++i)
            m.emplace(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i), numbered("numpad", i + 1));
        m.emplace(SDL_SCANCODE_KP_0, "numpad0");
        const std::pair<SDL_Scancode, const char*> named[] = {
            {SDL_SCANCODE_SPACE, "space"},         {SDL_SCANCODE_RETURN, "enter"},
            {SDL_SCANCODE_TAB, "tab"},             {SDL_SCANCODE_ESCAPE, "escape"},
            {SDL_SCANCODE_BACKSPACE, "backspace"}, {SDL_SCANCODE_GRAVE, "backquote"},
            {SDL_SCANCODE_APOSTROPHE, "quote"},    {SDL_SCANCODE_SEMICOLON, "semicolon"},
            {SDL_SCANCODE_COMMA, "comma"},         {SDL_SCANCODE_PERIOD, "period"},
            {SDL_SCANCODE_SLASH, "slash"},         {SDL_SCANCODE_BACKSLASH, "backslash"},
            {SDL_SCANCODE_LEFTBRACKET, "leftBracket"}, {SDL_SCANCODE_RIGHTBRACKET, "rightBracket"},
            {SDL_SCANCODE_MINUS, "minus"},         {SDL_SCANCODE_EQUALS, "equals"},
            {SDL_SCANCODE_LSHIFT, "leftShift"},    {SDL_SCANCODE_RSHIFT, "rightShift"},
            {SDL_SCANCODE_LCTRL, "leftCtrl"},      {SDL_SCANCODE_RCTRL, "rightCtrl"},
            {SDL_SCANCODE_LALT, "leftAlt"},        {SDL_SCANCODE_RALT, "rightAlt"},
            {SDL_SCANCODE_CAPSLOCK, "capsLock"},   {SDL_SCANCODE_UP, "upArrow"},
            {SDL_SCANCODE_DOWN, "downArrow"},      {SDL_SCANCODE_LEFT, "leftArrow"},
            {SDL_SCANCODE_RIGHT, "rightArrow"},    {SDL_SCANCODE_INSERT, "insert"},
            {SDL_SCANCODE_DELETE, "delete"},       {SDL_SCANCODE_HOME, "home"},
            {SDL_SCANCODE_END, "end"},             {SDL_SCANCODE_PAGEUP, "pageUp"},
            {SDL_SCANCODE_PAGEDOWN, "pageDown"},   {SDL_SCANCODE_KP_ENTER, "numpadEnter"},
            {SDL_SCANCODE_KP_PLUS, "numpadPlus"},  {SDL_SCANCODE_KP_MINUS, "numpadMinus"},
            {SDL_SCANCODE_KP_MULTIPLY, "numpadMultiply"}, {SDL_SCANCODE_KP_DIVIDE, "numpadDivide"},
            {SDL_SCANCODE_KP_PERIOD, "numpadPeriod"},
        };
        for (const auto& [code, name] : named) m.emplace(code, name);
        return m;
    }();
    const auto it = names.find(code);
    // Null means the key has no name here, and pump then passes nothing to the keyboard.
    return it == names.end() ? nullptr : it->second.c_str();
}

// Names face buttons by position rather than by label, so SDL's A is the south button. Buttons
// without a case, such as the guide button, give null and are ignored.
const char* buttonName(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "buttonSouth";
    case SDL_CONTROLLER_BUTTON_B: return "buttonEast";
    case SDL_CONTROLLER_BUTTON_X: return "buttonWest";
    case SDL_CONTROLLER_BUTTON_Y: return "buttonNorth";
    case SDL_CONTROLLER_BUTTON_BACK: return "select";
    case SDL_CONTROLLER_BUTTON_START: return "start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "leftStickPress";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "rightStickPress";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "leftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "dpad/up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "dpad/down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "dpad/left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "dpad/right";
    default: return nullptr;
    }
}

// Window height in pixels for flipping y to bottom-left; 0 when the event has no window.
int windowHeight(Uint32 windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window) return 0;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return h;
}

// With a height of 600, y 100 from the top becomes 500 from the bottom. An unknown height leaves y
// as it is.
float flipY(float y, int height) { return height > 0 ? static_cast<float>(height) - y : y; }

} // namespace

struct EventPump::State {
    // Keyed by instance id, which stays with a device while it is attached; a device index can
    // shift when others come and go.
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    std::map<SDL_SensorID, SDL_Sensor*> sensors;
    // Both halves are kept because SDL reports one axis per event, while setAxis takes the whole
    // stick.
    Vec2 leftStick, rightStick; // -1..1, y up
    bool focused = true;
    bool minimised = false;
    // The pause state last told to the Runtime, so that only changes are passed on.
    bool reportedPaused = false;
    int surfaceWidth = 0, surfaceHeight = 0; // pixels, for events without a window

    // Takes a device index, unlike closeController, which takes an instance id.
    void openController(int deviceIndex) {
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) {
            Log::warning(std::string("Game controller could not be opened: ") + SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (controllers.count(id)) {
            // SDL returns the same handle with its use count raised, so this close undoes only the
            // second open.
            SDL_GameControllerClose(pad); // already open: the added event repeats at start-up
            return;
        }
        controllers[id] = pad;
        // The controllers share one logical gamepad, which is connected while at least one is
        // open.
        InputSystem::instance().gamepad().setConnected(true);
        const char* name = SDL_GameControllerName(pad);
        Log::info(std::string("Game controller attached: ") + (name ? name : "unnamed"));
    }
    void closeController(SDL_JoystickID id) {
        const auto it = controllers.find(id);
        // The id is unknown when the device could not be opened.
        if (it == controllers.end()) return;
        SDL_GameControllerClose(it->second);
        controllers.erase(it);
        Log::info("Game controller removed");
        if (controllers.empty()) {
            // Cleared with the last controller; otherwise the next one's first axis event would be
            // sent together with the old value of the other axis.
            leftStick = rightStick = Vec2();
            InputSystem::instance().gamepad().setConnected(false);
        }
    }
    void openSensors() {
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
            // A sensor that fails to open is skipped without a message.
            if (SDL_Sensor* sensor = SDL_SensorOpen(i)) sensors[SDL_SensorGetInstanceID(sensor)] = sensor;
        }
    }
    void updatePause(Runtime& runtime) {
        // Either condition pauses, and both must clear to resume. A window that loses focus and is
        // then minimised reports one pause, and restoring it resumes only once focus is back as
        // well.
        const bool paused = !focused || minimised;
        if (paused == reportedPaused) return;
        // Recorded before the call, so applicationPaused() already gives the new state to code
        // that runs inside it.
        reportedPaused = paused;
        runtime.setApplicationPaused(paused);
    }
};

EventPump::EventPump() : m_state(std::make_unique<State>()) {
    // On failure m_ok keeps its earlier value and no device is opened; the object still exists,
    // but pump returns at once.
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        Log::error(std::string("SDL events could not start: ") + SDL_GetError());
        return;
    }
    m_ok = true;
    // Asks SDL to queue controller events, which pump reads.
    SDL_GameControllerEventState(SDL_ENABLE);
    // Controllers present at start arrive as added events too; opening twice is guarded.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) m_state->openController(i);
    m_state->openSensors();
}

EventPump::~EventPump() {
    if (!m_ok) return;
    // Devices are closed before their subsystems are shut down.
    for (auto& [id, pad] : m_state->controllers) SDL_GameControllerClose(pad);
    for (auto& [id, sensor] : m_state->sensors) SDL_SensorClose(sensor);
    SDL_QuitSubSystem(kSubsystems);
}

int EventPump::controllerCount() const { return static_cast<int>(m_state->controllers.size()); }
bool EventPump::applicationPaused() const { return m_state->reportedPaused; }

// The size used for mouse and touch positions when an event's window cannot be found.
void EventPump::setSurfaceSize(int width, int height) {
    m_state->surfaceWidth = width;
    m_state->surfaceHeight = height;
}

void EventPump::pump(Runtime& runtime) {
    if (!m_ok) return;
    InputSystem& input = InputSystem::instance();
    State& s = *m_state;
    SDL_Event e;
    // Empties the queue, so several events of one kind can arrive in a single pump, in the order
    // SDL queued them.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        // Only leaves the switch; events queued behind the quit are still handled.
        case SDL_QUIT: runtime.quit(); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: runtime.quit(); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: s.focused = false; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: s.focused = true; break;
            case SDL_WINDOWEVENT_MINIMIZED: s.minimised = true; break;
            case SDL_WINDOWEVENT_RESTORED:
            // A minimised window can go straight to maximised, so that ends the minimised state
            // too.
            case SDL_WINDOWEVENT_MAXIMIZED: s.minimised = false; break;
            // SDL sends this for size changes made by the program as well as by the user; data1
            // and data2 are the new width and height.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (onResize) onResize(e.window.data1, e.window.data2);
                break;
            default: break;
            }
            // Runs after any window event; updatePause returns early when neither flag changed the
            // outcome.
            s.updatePause(runtime);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            // Repeats are left out so that holding F11 or Alt+Enter toggles once. The key still
            // goes on to the keyboard below.
            if (down && !e.key.repeat && onToggleFullscreen &&
                (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                 (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                onToggleFullscreen();
            const char* name = keyName(e.key.keysym.scancode);
            if (!name) break;
            // A repeat is passed on separately, so a held key is not reported as pressed again.
            if (e.key.repeat)
                input.keyboard().addKeyRepeat(name);
            else
                input.keyboard().setKey(name, down);
            break;
        }
        // Typed text comes as its own UTF-8 event, because keyboard layout and input methods
        // decide it, not the scancode.
        case SDL_TEXTINPUT: input.keyboard().addText(e.text.text); break;
        case SDL_MOUSEMOTION: {
            // Pixels from the bottom: the window's height, or the surface's when the event names no window.
            int h = windowHeight(e.motion.windowID);
            if (h <= 0) h = s.surfaceHeight;
            input.mouse().setPosition({static_cast<float>(e.motion.x), flipY(static_cast<float>(e.motion.y), h)});
            // SDL counts downward movement as positive; the sign change matches the y-up position,
            // and a difference needs no window height.
            input.mouse().addDelta({static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // fingers arrive as touches
            // Other mouse buttons have no name here and are dropped.
            const char* name = e.button.button == SDL_BUTTON_LEFT    ? "leftButton"
                               : e.button.button == SDL_BUTTON_RIGHT ? "rightButton"
                               : e.button.button == SDL_BUTTON_MIDDLE ? "middleButton"
                                                                      : nullptr;
            if (name) input.mouse().setButton(name, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // SDL marks a reversed wheel instead of correcting it, so a flipped y of -1 becomes 1
            // here.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input.mouse().addScroll({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
            break;
        }
        // SDL puts a device index in this field for an added device, but an instance id for a
        // removed one.
        case SDL_CONTROLLERDEVICEADDED: s.openController(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: s.closeController(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // The event's controller id is not looked at, so buttons of any open controller act on
            // the same gamepad.
            if (const char* name = buttonName(e.cbutton.button))
                input.gamepad().setButton(name, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // SDL's range is uneven: -32768 scales to slightly below -1 and is clamped, while
            // 32767 gives 1.
            const float v = std::clamp(static_cast<float>(e.caxis.value) * kAxisScale, -1.0f, 1.0f);
            switch (e.caxis.axis) {
            case SDL_CONTROLLER_AXIS_LEFTX: s.leftStick.x = v; input.gamepad().setAxis("leftStick", s.leftStick); break;
            // SDL's stick y grows downward; negated so that up is positive.
            case SDL_CONTROLLER_AXIS_LEFTY: s.leftStick.y = -v; input.gamepad().setAxis("leftStick", s.leftStick); break;
            case SDL_CONTROLLER_AXIS_RIGHTX: s.rightStick.x = v; input.gamepad().setAxis("rightStick", s.rightStick); break;
            case SDL_CONTROLLER_AXIS_RIGHTY: s.rightStick.y = -v; input.gamepad().setAxis("rightStick", s.rightStick); break;
            // Triggers rest at 0 and have no negative side.
            case SDL_CONTROLLER_AXIS_TRIGGERLEFT: input.gamepad().setValue("leftTrigger", std::max(0.0f, v)); break;
            case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: input.gamepad().setValue("rightTrigger", std::max(0.0f, v)); break;
            default: break;
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Normalised 0..1 from the top left of the touched window.
            int w = 0, h = 0;
            if (SDL_Window* window = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GetWindowSize(window, &w, &h);
            // Without a usable window size, the surface size set through setSurfaceSize stands in.
            if (w <= 0 || h <= 0) {
                w = s.surfaceWidth;
                h = s.surfaceHeight;
            }
            // On an 800 by 600 window, a touch at (0.25, 0.25) lands at (200, 450) from the bottom
            // left.
            const Vec2 at{e.tfinger.x * static_cast<float>(w), (1.0f - e.tfinger.y) * static_cast<float>(h)};
            // The id ties the begin, move and end of one finger together.
            const int finger = static_cast<int>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) input.touches().begin(finger, at);
            else if (e.type == SDL_FINGERMOTION) input.touches().move(finger, at);
            else input.touches().end(finger, at);
            break;
        }
        // SDL reports m/s^2; dividing by standard gravity gives g, so a device at rest reads a
        // length of about 1.
        case SDL_SENSORUPDATE:
            // Only accelerometers are opened; other sensor kinds never report here.
            if (SDL_Sensor* sensor = SDL_SensorFromInstanceID(e.sensor.which);
                !sensor || SDL_SensorGetType(sensor) == SDL_SENSOR_ACCEL)
                input.accelerometer().setAcceleration(
                    Vec3{e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]} * (1.0f / kStandardGravity));
            break;
        default: break;
        }
    }
}

} // namespace platform
