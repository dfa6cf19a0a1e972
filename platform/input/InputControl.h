#pragma once
// Controls of the input devices: the names a binding path uses after the
// layout ("<Gamepad>/leftStick/x" names "leftStick/x"), their kind, and how a
// derived control takes its value from another one.
//
// Every device kind has one fixed control table. Stored controls hold state
// that injection writes; derived controls (stick axes and directions, the
// d-pad vector, the pointer's "press") are computed from stored ones.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Value shape of a control. A Button is an Axis in 0..1 that has a press
// point, so wherever an Axis is expected a Button fits too.
enum class InputControlType { Button, Axis, Vector2, Vector3 };

// Where a control's value comes from.
enum class InputControlSource {
    Stored,    // own state
    X,         // x of the parent
    Y,         // y of the parent
    Z,         // z of the parent
    PositiveX, // max(0, x) of the parent
    NegativeX, // max(0, -x) of the parent
    PositiveY, // max(0, y) of the parent
    NegativeY, // max(0, -y) of the parent
    Copy,      // the parent's value
    Dpad,      // (right - left, up - down) of the four buttons parent .. parent + 3 (up, down, left, right)
};

enum class InputDeviceKind { Keyboard, Pointer, Gamepad, Accelerometer, Touchscreen };

struct InputControlInfo {
    std::string name;        // path inside the device, "leftStick/x"
    std::string displayName; // "Left Stick X"
    InputControlType type = InputControlType::Button;
    InputControlSource source = InputControlSource::Stored;
    int parent = -1;         // control the value derives from (first of the four for Dpad)
    bool noisy = false;      // moves without the user meaning it (position, delta, sensors); rebinding skips it
};

// Button press point: actuation at or above it counts as pressed.
inline constexpr float kInputPressPoint = 0.5f;
// A pressed button counts as released below this actuation (hysteresis against chatter).
inline constexpr float kInputReleasePoint = 0.375f;

// The control table of a device kind (stable for the life of the process).
const std::vector<InputControlInfo>& inputControlsOf(InputDeviceKind kind);
// Index of a control by name (case-insensitive), -1 when the kind has none.
int findInputControl(InputDeviceKind kind, std::string_view name);

struct InputControlPath {
    std::string layout;  // between the angle brackets, "Gamepad"
    std::string control; // after the first slash, "leftStick/x"; empty for a layout alone
};
// Splits "<Layout>/control" (or "<Layout>"); nullopt when malformed.
std::optional<InputControlPath> parseInputControlPath(std::string_view path);

// "Button", "Axis", "Vector2", "Vector3".
const char* inputControlTypeName(InputControlType type);
// Whether a control of this type satisfies an expected control type name
// (empty: anything). Unknown names match nothing.
bool inputControlTypeMatches(std::string_view expected, InputControlType type);
bool isKnownInputControlTypeName(std::string_view name);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace platform
