/*
 * Describes which controls each kind of input device has and interprets the text that refers to
 * them. Each device kind has one table of rows; a derived row points to its source row by index in
 * the same table, so the order in which rows are added is part of the data. inputControlsOf hands
 * out the tables and findInputControl turns a name into a row index. parseInputControlPath splits
 * text such as "<Gamepad>/leftStick/x" without consulting the tables. The remaining functions
 * compare names and control types, and the asset code relies on them to check its data.
 */
#include "platform/input/InputControl.h"

#include <cctype>

namespace platform {
namespace {

using Type = InputControlType;
using Source = InputControlSource;

// Adds a row with a value of its own; parent -1 marks that it depends on no other row.
void addStored(std::vector<InputControlInfo>& t, std::string name, std::string display, Type type, bool noisy = false) {
    t.push_back({std::move(name), std::move(display), type, Source::Stored, -1, noisy});
}

// Adds a row whose value comes from another one. parent is an index into t, so the parent's index
// must be known by the time of the call.
void addDerived(std::vector<InputControlInfo>& t, std::string name, std::string display, Type type, Source source,
                int parent, bool noisy = false) {
    t.push_back({std::move(name), std::move(display), type, source, parent, noisy});
}

// A 2D stick with its axes and four directions.
void addStick(std::vector<InputControlInfo>& t, const std::string& name, const std::string& display) {
    // Taken before the push, so it equals the index the stick row is about to get. In the gamepad
    // table 17 rows come before "leftStick", so its index is 17 and its six derived rows, 18 to
    // 23, have parent 17.
    const int stick = static_cast<int>(t.size());
    addStored(t, name, display, Type::Vector2);
    addDerived(t, name + "/x", display + " X", Type::Axis, Source::X, stick);
    addDerived(t, name + "/y", display + " Y", Type::Axis, Source::Y, stick);
    // Up is the positive half of Y and right the positive half of X.
    addDerived(t, name + "/up", display + " Up", Type::Button, Source::PositiveY, stick);
    addDerived(t, name + "/down", display + " Down", Type::Button, Source::NegativeY, stick);
    addDerived(t, name + "/left", display + " Left", Type::Button, Source::NegativeX, stick);
    addDerived(t, name + "/right", display + " Right", Type::Button, Source::PositiveX, stick);
}

// A per-frame 2D delta (pointer motion, scroll) with its axes.
void addDelta(std::vector<InputControlInfo>& t, const std::string& name, const std::string& display) {
    // Same scheme as addStick: the size before the push is the parent index for both axes. All
    // three rows carry the noisy flag, which stick rows do not.
    const int delta = static_cast<int>(t.size());
    addStored(t, name, display, Type::Vector2, true);
    addDerived(t, name + "/x", display + " X", Type::Axis, Source::X, delta, true);
    addDerived(t, name + "/y", display + " Y", Type::Axis, Source::Y, delta, true);
}

std::vector<InputControlInfo> keyboardControls() {
    std::vector<InputControlInfo> t;
    // The name is the lower-case letter and the display text the upper-case one: "a" shows as "A".
    for (char c = 'a'; c <= 'z'; ++c)
        addStored(t, std::string(1, c), std::string(1, static_cast<char>(std::toupper(c))), Type::Button);
    for (char c = '0'; c <= '9'; ++c) addStored(t, std::string(1, c), std::string(1, c), Type::Button);
    // Pairs of control name and display text. The names are what binding paths refer to, so
    // changing one breaks data and saved overrides that use it; the display text can change
    // freely.
    static const char* const named[][2] = {
        {"space", "Space"},           {"enter", "Enter"},
        {"tab", "Tab"},               {"escape", "Escape"},
        {"backspace", "Backspace"},   {"backquote", "`"},
        {"quote", "'"},               {"semicolon", ";"},
        {"comma", ","},               {"period", "."},
        {"slash", "/"},               {"backslash", "\\"},
        {"leftBracket", "["},         {"rightBracket", "]"},
        {"minus", "-"},               {"equals", "="},
        {"leftShift", "Left Shift"},  {"rightShift", "Right Shift"},
        {"leftCtrl", "Left Control"}, {"rightCtrl", "Right Control"},
        {"leftAlt", "Left Alt"},      {"rightAlt", "Right Alt"},
        {"capsLock", "Caps Lock"},    {"upArrow", "Up Arrow"},
        {"downArrow", "Down Arrow"},  {"leftArrow", "Left Arrow"},
        {"rightArrow", "Right Arrow"}, {"insert", "Insert"},
        {"delete", "Delete"},         {"home", "Home"},
        {"end", "End"},               {"pageUp", "Page Up"},
        {"pageDown", "Page Down"},    {"numpadEnter", "Numpad Enter"},
        {"numpadPlus", "Numpad +"},   {"numpadMinus", "Numpad -"},
        {"numpadMultiply", "Numpad *"}, {"numpadDivide", "Numpad /"},
        {"numpadPeriod", "Numpad ."},
    };
    for (const auto& n : named) addStored(t, n[0], n[1], Type::Button);
    // Appended rather than concatenated: GCC 12 warns falsely on literal + string here.
    const auto numbered = [](const char* prefix, int i) {
        std::string s(prefix);
        s.append(std::to_string(i));
        return s;
    };
    for (int i = 0; i <= 9; ++i) addStored(t, numbered("numpad", i), numbered("Numpad ", i), Type::Button);
    // Starts at 1 and includes 12, giving "f1" to "f12", while the numpad digits start at 0.
    for (int i = 1; i <= 12; ++i) addStored(t, numbered("f", i), numbered("F", i), Type::Button);
    return t;
}

std::vector<InputControlInfo> pointerControls() {
    std::vector<InputControlInfo> t;
    addStored(t, "position", "Position", Type::Vector2, true);
    addDelta(t, "delta", "Delta");
    addDelta(t, "scroll", "Scroll");
    // Row 7 here: "position" is row 0, and "delta" and "scroll" take three rows each. Reading the
    // size keeps it right if rows are added above.
    const int left = static_cast<int>(t.size());
    addStored(t, "leftButton", "Left Button", Type::Button);
    addStored(t, "rightButton", "Right Button", Type::Button);
    addStored(t, "middleButton", "Middle Button", Type::Button);
    // "press" stores nothing itself; it is a Copy row with "leftButton" as its parent.
    addDerived(t, "press", "Press", Type::Button, Source::Copy, left);
    return t;
}

std::vector<InputControlInfo> gamepadControls() {
    std::vector<InputControlInfo> t;
    static const char* const buttons[][2] = {
        {"buttonSouth", "Button South"},         {"buttonEast", "Button East"},
        {"buttonWest", "Button West"},           {"buttonNorth", "Button North"},
        {"leftShoulder", "Left Shoulder"},       {"rightShoulder", "Right Shoulder"},
        {"leftTrigger", "Left Trigger"},         {"rightTrigger", "Right Trigger"},
        {"leftStickPress", "Left Stick Press"},  {"rightStickPress", "Right Stick Press"},
        {"start", "Start"},                      {"select", "Select"},
    };
    for (const auto& b : buttons) addStored(t, b[0], b[1], Type::Button);
    // The D-pad works the other way round from a stick: the four directions are stored and the
    // vector is derived. The vector row records only the index of "dpad/up", so keep the four rows
    // together and in this order.
    const int up = static_cast<int>(t.size());
    addStored(t, "dpad/up", "D-Pad Up", Type::Button);
    addStored(t, "dpad/down", "D-Pad Down", Type::Button);
    addStored(t, "dpad/left", "D-Pad Left", Type::Button);
    addStored(t, "dpad/right", "D-Pad Right", Type::Button);
    addDerived(t, "dpad", "D-Pad", Type::Vector2, Source::Dpad, up);
    addStick(t, "leftStick", "Left Stick");
    addStick(t, "rightStick", "Right Stick");
    return t;
}

std::vector<InputControlInfo> accelerometerControls() {
    std::vector<InputControlInfo> t;
    addStored(t, "acceleration", "Acceleration", Type::Vector3, true);
    // Parent 0 is right because "acceleration" is the first row of this table; a row inserted
    // before it would make all three axes point to the wrong one.
    addDerived(t, "acceleration/x", "Acceleration X", Type::Axis, Source::X, 0, true);
    addDerived(t, "acceleration/y", "Acceleration Y", Type::Axis, Source::Y, 0, true);
    addDerived(t, "acceleration/z", "Acceleration Z", Type::Axis, Source::Z, 0, true);
    return t;
}

} // namespace

// Compares byte by byte, so case is ignored only for single-byte characters. The casts keep
// std::tolower defined for bytes above 127.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const std::vector<InputControlInfo>& inputControlsOf(InputDeviceKind kind) {
    // All tables are built on the first call, whatever the kind, and never change afterwards.
    // Returned references and row indices therefore stay valid while the program runs.
    static const std::vector<InputControlInfo> keyboard = keyboardControls();
    static const std::vector<InputControlInfo> pointer = pointerControls();
    static const std::vector<InputControlInfo> gamepad = gamepadControls();
    static const std::vector<InputControlInfo> accelerometer = accelerometerControls();
    static const std::vector<InputControlInfo> none;
    switch (kind) {
    case InputDeviceKind::Keyboard: return keyboard;
    case InputDeviceKind::Pointer: return pointer;
    case InputDeviceKind::Gamepad: return gamepad;
    case InputDeviceKind::Accelerometer: return accelerometer;
    case InputDeviceKind::Touchscreen: return none; // touches are read through Touchscreen, not bound
    }
    // Reached only for a value outside the listed kinds, which gets the empty table too.
    return none;
}

// Expects the control part alone, such as "leftStick/x", without the layout in angle brackets. The
// index is valid only in the table of the same kind; -1 means no such control, which is the answer
// for every Touchscreen name.
int findInputControl(InputDeviceKind kind, std::string_view name) {
    const std::vector<InputControlInfo>& table = inputControlsOf(kind);
    for (size_t i = 0; i < table.size(); ++i)
        if (equalsIgnoreCase(table[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Checks the form only: "<Foo>/bar" parses although no table has such a control. "
// <Gamepad>/leftStick/x " gives layout "Gamepad" and control "leftStick/x"; "<Keyboard>" alone
// gives an empty control.
std::optional<InputControlPath> parseInputControlPath(std::string_view path) {
    while (!path.empty() && std::isspace(static_cast<unsigned char>(path.front()))) path.remove_prefix(1);
    while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.remove_suffix(1);
    // Three characters is the shortest possible path, a one-letter layout in brackets.
    if (path.size() < 3 || path.front() != '<') return std::nullopt;
    const size_t close = path.find('>');
    // A closing bracket at index 1 means "<>", a layout without a name.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    InputControlPath out;
    out.layout = std::string(path.substr(1, close - 1));
    for (char c : out.layout)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
    std::string_view rest = path.substr(close + 1);
    if (rest.empty()) return out;
    // Refuses "<Keyboard>w" for the missing slash, "<Keyboard>/" for the missing name and
    // "<Gamepad>/dpad/" for the slash at the end. Slashes inside the control name are allowed,
    // since names like "dpad/up" contain one.
    if (rest.front() != '/' || rest.size() < 2 || rest.back() == '/') return std::nullopt;
    out.control = std::string(rest.substr(1));
    return out;
}

const char* inputControlTypeName(InputControlType type) {
    switch (type) {
    case InputControlType::Button: return "Button";
    case InputControlType::Axis: return "Axis";
    case InputControlType::Vector2: return "Vector2";
    case InputControlType::Vector3: return "Vector3";
    }
    return "";
}

// The empty name is accepted because it stands for no expectation. Keep this list in step with
// inputControlTypeMatches, or a name could pass here and then match no control.
bool isKnownInputControlTypeName(std::string_view name) {
    return name.empty() || equalsIgnoreCase(name, "Button") || equalsIgnoreCase(name, "Axis") ||
           equalsIgnoreCase(name, "Vector2") || equalsIgnoreCase(name, "Vector3");
}

bool inputControlTypeMatches(std::string_view expected, InputControlType type) {
    if (expected.empty()) return true;
    // A button can serve where an axis is expected, so "<Keyboard>/w" fits an action that expects
    // "Axis". The reverse does not hold: "leftStick/x" is refused for "Button".
    if (equalsIgnoreCase(expected, "Axis")) return type == InputControlType::Axis || type == InputControlType::Button;
    if (equalsIgnoreCase(expected, "Button")) return type == InputControlType::Button;
    if (equalsIgnoreCase(expected, "Vector2")) return type == InputControlType::Vector2;
    if (equalsIgnoreCase(expected, "Vector3")) return type == InputControlType::Vector3;
    // An unknown name matches nothing, unlike the empty one, which matches everything.
    return false;
}

} // namespace platform
