#pragma once
// The process-wide input system: the devices, the device layouts, the
// per-frame update that applies injected device state and runs the enabled
// actions, the running interactive rebinds and the action-change notification.
//
// Frame order: the first time an action is enabled or a device gets input,
// the system installs a frame-start hook in the runtime, so update() runs at
// the start of every tick, before the physics steps and every component's
// onFrame. Main thread only.
//
//   InputSystem& input = InputSystem::instance();
//   input.keyboard().setKey("w", true);          // seen by actions at the next update
//   input.gamepad().setAxis("leftStick", {0.3f, 0});
//   InputSystem::isFirstLayoutBasedOnSecond("DualSenseGamepadHID", "Gamepad"); // true

#include "platform/core/Event.h"
#include "platform/base/Ref.h"
#include "platform/input/InputDevice.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Component;
class InputAction;
class InputActionMap;
class InputActionAsset;
class RebindingOperation;

enum class InputActionChange {
    ActionEnabled,
    ActionDisabled,
    ActionMapEnabled,
    ActionMapDisabled,
    ActionStarted,
    ActionPerformed,
    ActionCancelled,
    BoundControlsChanged, // overrides applied or removed
};

// What changed: exactly one of action, map or asset is set.
struct InputActionChangeEvent {
    InputActionChange change = InputActionChange::BoundControlsChanged;
    InputAction* action = nullptr;
    InputActionMap* map = nullptr;
    InputActionAsset* asset = nullptr;

    // The change is about this action, its map or its asset.
    bool concerns(const InputAction& action) const;

    // A change of one action, map or asset.
    static InputActionChangeEvent of(InputActionChange change, InputAction* action) {
        return {change, action, nullptr, nullptr};
    }
    static InputActionChangeEvent of(InputActionChange change, InputActionMap* map) {
        return {change, nullptr, map, nullptr};
    }
    static InputActionChangeEvent of(InputActionChange change, InputActionAsset* asset) {
        return {change, nullptr, nullptr, asset};
    }
};

class InputSystem {
public:
    static InputSystem& instance();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // ---- devices: the one injection interface ---------------------------
    Keyboard& keyboard() { return m_keyboard; }
    Mouse& pointer() { return m_mouse; }
    Mouse& mouse() { return m_mouse; }
    Gamepad& gamepad() { return m_gamepad; }
    Accelerometer& accelerometer() { return m_accelerometer; }
    Touchscreen& touches() { return m_touchscreen; }

    // Applies the queued device changes in order, running the enabled
    // actions (and the interactive rebinds) after each one. Once per frame.
    void update();
    // Number of updates so far; "this frame" reads compare against it.
    uint64_t updateCount() const { return m_updateCount; }

    // ---- layouts ----------------------------------------------------------
    // Adds a device model based on a registered layout (inherits its controls);
    // displayNames maps control names to model-specific labels ("buttonSouth" -> "Cross").
    static bool registerLayout(std::string_view name, std::string_view basedOn,
                               const std::map<std::string, std::string>& displayNames = {});
    static bool hasLayout(std::string_view name);
    // A layout is based on itself and on every layout up its base chain
    // (names compare case-insensitively); false when either is unknown.
    static bool isFirstLayoutBasedOnSecond(std::string_view first, std::string_view second);

    // Raised on enable/disable of single actions (ActionEnabled/Disabled) and
    // of maps (ActionMapEnabled/Disabled only; an asset switches its maps), on
    // action phases, and when bound controls change.
    static inline Event<const InputActionChangeEvent&> onActionChange;

    // ---- paths --------------------------------------------------------------
    // The device and control a binding path names now (nullptr when none).
    InputDevice* resolve(std::string_view path, int* control) const;
    // Layout registered and control known to its device kind.
    bool isValidPath(std::string_view path) const;
    // Label of a control for the given layout (model labels first).
    std::string controlDisplayName(std::string_view layout, const InputControlInfo& control) const;
    // The registered spelling of a layout name ("gamepad" -> "Gamepad"); empty when unknown.
    std::string canonicalLayout(std::string_view name) const;
    // The device kind of a registered layout; false when unknown.
    bool layoutKind(std::string_view layout, InputDeviceKind* kind) const;

    // ---- frame driver ------------------------------------------------------
    // While a focused text field has the keyboard, the actions read every
    // key as released (typed letters must not drive); device reads are
    // unchanged, so code reading keys itself asks keyboardCapturedThisFrame()
    // first. One release per capture.
    void captureKeyboard() {
        if (m_keyboardCaptures++ == 0) m_keyboard.markChanged(); // its keys read as released now
    }
    void releaseKeyboard() {
        if (m_keyboardCaptures > 0 && --m_keyboardCaptures == 0) {
            m_keyboardReleasedIn = m_updateCount;
            m_keyboard.markChanged();
        }
    }
    bool keyboardCaptured() const { return m_keyboardCaptures > 0; }
    // Also true for the rest of the update in which the last field let go: the
    // key that ended the edit (Escape, Return) was the field's, whichever of
    // the field and the reader ran first.
    bool keyboardCapturedThisFrame() const { return keyboardCaptured() || m_keyboardReleasedIn == m_updateCount; }

    // Makes sure the runtime updates the system every tick.
    void ensureFrameDriver();
    // Off: nobody but the caller of update() moves the input on.
    void setFrameDriverEnabled(bool enabled) { m_frameDriverEnabled = enabled; }

    // Devices back to rest and default models, queued changes and running
    // rebinds dropped (test fixtures). Actions and layouts stay.
    void reset();

    // ---- for actions and rebinds (engine internals) --------------------------
    void addEnabledAction(InputAction& action);
    void removeEnabledAction(InputAction& action);
    uint64_t nextActionSequence() { return ++m_actionSequence; }
    // Bumped whenever what a path resolves to may have changed.
    uint64_t resolveVersion() const { return m_resolveVersion; }
    void invalidateResolution() { ++m_resolveVersion; }
    // Stamps device changes in order (InputDevice::changedAt).
    uint64_t nextChangeStamp() { return ++m_changeStamp; }
    uint64_t changeStamp() const { return m_changeStamp; }
    // Whether a device of the kinds in mask (bit 1 << kind) changed after stamp.
    bool changedSince(unsigned mask, uint64_t stamp) const;
    void addRebind(const std::shared_ptr<RebindingOperation>& operation);
    void enqueue(InputDevice& device, int control, const Vec3& value);
    void dropQueued(const InputDevice& device);

private:
    InputSystem();

    struct Layout {
        std::string name;
        std::string base; // empty for a root
        InputDeviceKind kind = InputDeviceKind::Keyboard;
        std::map<std::string, std::string> displayNames; // control name (lower case) -> label
    };
    struct StateChange {
        InputDevice* device;
        int control;
        Vec3 value;
    };

    const Layout* findLayout(std::string_view name) const;
    InputDevice* deviceOf(InputDeviceKind kind);
    const InputDevice* deviceOf(InputDeviceKind kind) const;
    void addLayout(std::string name, std::string base, InputDeviceKind kind,
                   const std::map<std::string, std::string>& displayNames);
    void evaluateActions();
    // Before the enabled list changes: the running walk switches to checked references.
    void guardWalk();
    void offerToRebinds(const InputDevice& device, int control);
    void apply(const StateChange& change);

    Keyboard m_keyboard;
    Mouse m_mouse;
    Gamepad m_gamepad;
    Accelerometer m_accelerometer;
    Touchscreen m_touchscreen;

    std::map<std::string, Layout> m_layouts; // key: lower-case name
    std::vector<StateChange> m_queue;
    std::vector<InputAction*> m_enabledActions; // by action sequence (asset order)
    // evaluateActions' copy of m_enabledActions, kept so the walk allocates nothing.
    std::vector<InputAction*> m_walk;
    std::vector<Ref<InputAction>> m_walkRefs; // the same, checked, once the list changed during the walk
    bool m_walking = false;
    std::vector<std::weak_ptr<RebindingOperation>> m_rebinds;
    uint64_t m_updateCount = 0;
    uint64_t m_actionSequence = 0;
    uint64_t m_resolveVersion = 1;
    uint64_t m_changeStamp = 1; // 1: before any change; evaluations stamp at least this
    int m_keyboardCaptures = 0;
    uint64_t m_keyboardReleasedIn = ~uint64_t{0}; // update in which the captures last fell to 0
    bool m_hooked = false; // the runtime's frame-start hook is installed
    bool m_frameDriverEnabled = true;
};

} // namespace platform
