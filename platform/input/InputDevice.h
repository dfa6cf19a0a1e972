#pragma once
// Input devices: one keyboard, one pointer (mouse), one gamepad, one
// accelerometer and one touchscreen, owned by the InputSystem.
//
// Injection (tests, and the window or platform backend alike) only queues
// state changes; InputSystem::update applies them in order once per frame and
// runs the actions after each one, so a press and release between two frames
// is still seen as a press and a release. Reads return the state as of the
// last update. Injecting into a device marks it connected.

#include "platform/input/InputControl.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class InputSystem;

class InputDevice {
public:
    InputDevice(InputSystem& system, InputDeviceKind kind, std::string genericLayout, bool connected, bool enabled);
    virtual ~InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    InputDeviceKind kind() const { return m_kind; }
    // The device model, "DualSenseGamepadHID"; starts as the generic layout.
    const std::string& layout() const { return m_layout; }
    // The layout rebinding writes into paths, "Gamepad".
    const std::string& genericLayout() const { return m_genericLayout; }
    // Announces the model; false (logged) unless the layout is registered
    // and based on the generic one.
    bool setLayout(std::string_view layout);

    bool connected() const { return m_connected; }
    // Disconnecting drops the state and the queued changes.
    void setConnected(bool connected);
    // A disabled device reads zero (sensors start disabled).
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    const std::vector<InputControlInfo>& controls() const { return *m_controls; }
    int findControl(std::string_view name) const { return findInputControl(m_kind, name); }
    // Controls whose value derives from this one.
    const std::vector<int>& dependents(int control) const { return m_dependents[static_cast<size_t>(control)]; }

    // Value as of the last update: x for buttons and axes, xy for 2D controls.
    // Zero for an unknown control, or while disabled or disconnected.
    Vec3 readValue(int control) const;
    Vec3 readValue(std::string_view control) const;
    float readFloat(std::string_view control) const { return readValue(control).x; }
    Vec2 readVec2(std::string_view control) const;
    // At or above the press point (buttons, keys, triggers, stick directions).
    bool isPressed(std::string_view control) const;
    bool wasPressedThisFrame(std::string_view control) const;
    bool wasReleasedThisFrame(std::string_view control) const;
    // The system's change stamp when anything that reads would see last
    // changed (state, connection, enable, model); actions bound here that
    // were evaluated since need no new evaluation.
    uint64_t changedAt() const { return m_changedAt; }

protected:
    // Queues a new value of a stored control for the next update; false
    // (logged) for an unknown or derived control.
    bool queueValue(std::string_view control, const Vec3& value);
    InputSystem& system() const { return m_system; }

private:
    friend class InputSystem;
    Vec3 rawValue(int control) const;
    bool rawPressed(int control) const;
    // By the system, in queue order.
    void applyValue(int control, const Vec3& value, uint64_t update);
    void clearState();
    void restoreDefaults(); // state, model, connection and enable as constructed
    void markChanged();

    InputSystem& m_system;
    InputDeviceKind m_kind;
    std::string m_genericLayout;
    std::string m_layout;
    bool m_connected;
    bool m_enabled;
    bool m_defaultConnected;
    bool m_defaultEnabled;
    const std::vector<InputControlInfo>* m_controls;
    std::vector<std::vector<int>> m_dependents;
    std::vector<Vec3> m_state;          // stored controls; derived slots unused
    std::vector<uint64_t> m_pressedAt;  // update that last pressed the control (0: never)
    std::vector<uint64_t> m_releasedAt; // update that last released it
    std::vector<uint8_t> m_pressed;     // pressed with hysteresis
    uint64_t m_changedAt = 0;
};

// Keys by name: "w", "space", "leftShift", "upArrow", "1", "f5", "escape", ...
class Keyboard final : public InputDevice {
public:
    explicit Keyboard(InputSystem& system);
    void setKey(std::string_view key, bool pressed);
    // Text typed since the last frame (UTF-8, as the window's text input
    // composed it); the frame's text replaces the last frame's.
    void addText(std::string_view utf8);
    const std::string& typedText() const { return m_typedText; }
    // The window's auto-repeat of a held key: no new press of the control,
    // but one more step for whatever edits text (Backspace held down).
    void addKeyRepeat(std::string_view key);
    // Keys pressed since the last frame in order, each press and repeat once,
    // so two quick presses within one frame count twice.
    const std::vector<std::string>& keyPresses() const { return m_keyPresses; }

private:
    friend class InputSystem;
    std::string m_pendingText;
    std::string m_typedText;
    std::vector<std::string> m_pendingPresses;
    std::vector<std::string> m_keyPresses;
};

// Mouse (layout "Mouse", based on "Pointer"): "position", "delta", "scroll",
// "leftButton", "rightButton", "middleButton", "press" (= left button).
class Mouse final : public InputDevice {
public:
    explicit Mouse(InputSystem& system);
    // Motion since the last frame, pixels; the frame's delta is the sum and
    // resets to zero at the next frame.
    void addDelta(const Vec2& pixels);
    // Wheel steps since the last frame; resets each frame like the delta.
    void addScroll(const Vec2& steps);
    void setPosition(const Vec2& pixels);
    void setButton(std::string_view button, bool pressed);

    Vec2 delta() const { return readVec2("delta"); }       // pixels this frame
    Vec2 position() const { return readVec2("position"); } // pixels from the bottom left
    Vec2 scroll() const { return readVec2("scroll"); }

private:
    friend class InputSystem;
    Vec2 m_pendingDelta; // pixels
    Vec2 m_pendingScroll; // wheel steps
};

// Buttons "buttonSouth/East/West/North", "leftShoulder", "rightShoulder",
// triggers "leftTrigger"/"rightTrigger" (0..1), "leftStickPress",
// "rightStickPress", "start", "select", "dpad/up" etc. (with "dpad" as a 2D
// value), sticks "leftStick"/"rightStick" (2D, with /x /y /up /down /left /right).
class Gamepad final : public InputDevice {
public:
    explicit Gamepad(InputSystem& system);
    void setButton(std::string_view button, bool pressed);
    // Analog button value 0..1 (triggers).
    void setValue(std::string_view button, float value);
    // A stick, -1..1 per axis; "dpad" sets its four buttons.
    void setAxis(std::string_view stick, const Vec2& value);
};

// Acceleration in g, device axes. Starts disabled: enable it before reading.
class Accelerometer final : public InputDevice {
public:
    explicit Accelerometer(InputSystem& system);
    void setAcceleration(const Vec3& g);
    Vec3 acceleration() const { return readValue(0); }
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    Vec2 position; // pixels from the bottom left
    Vec2 delta;    // pixels moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// Touches with the phases of the last frame: a touch reports Began in the
// frame after begin(), Moved or Stationary while down, and Ended or
// Cancelled once, in the frame after end() or cancel().
class Touchscreen final : public InputDevice {
public:
    explicit Touchscreen(InputSystem& system);
    void begin(int fingerId, const Vec2& position);
    void move(int fingerId, const Vec2& position);
    void end(int fingerId, const Vec2& position);
    void cancel(int fingerId);

    size_t touchCount() const { return m_frame.size(); }
    const Touch& touch(size_t index) const { return m_frame[index]; }
    const Touch* findTouch(int fingerId) const;

private:
    friend class InputSystem;
    struct Record {
        Touch reported;
        Vec2 livePosition;
        bool pendingBegin = true;
        bool pendingEnd = false;
        bool pendingCancel = false;
    };
    Record* findLive(int fingerId);
    void latchFrame();
    void clearTouches();

    std::vector<Record> m_records;
    std::vector<Touch> m_frame;
};

} // namespace platform
