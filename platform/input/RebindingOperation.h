#pragma once
// Interactive rebinding: waits for the next control the player actuates and
// makes it the override of one binding.
//
//   action->disable(); // rebinding requires a disabled action
//   auto op = performInteractiveRebinding(*action, index);
//   op->withControlsExcluding("<Mouse>")
//       .withCancelingThrough("<Keyboard>/escape")
//       .onComplete([](RebindingOperation& o) { o.action()->enable(); })
//       .onCancel([](RebindingOperation& o) { o.action()->enable(); })
//       .start();
//
// A control qualifies when it is actuated to the press point (magnitude 0.5)
// on a connected device, is not noisy (position, delta, sensors), matches the
// expected control type and no exclusion. The override path uses the
// device's generic layout: "<Gamepad>/buttonSouth", "<Keyboard>/t".
//
// Whoever holds the returned pointer owns the operation: dropping it stops
// the operation without callbacks. Callbacks may drop it safely.

#include "platform/base/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class InputAction;
class InputDevice;

class RebindingOperation final : public std::enable_shared_from_this<RebindingOperation> {
public:
    using Callback = std::function<void(RebindingOperation&)>;

    // Use performInteractiveRebinding.
    RebindingOperation(InputAction& action, int bindingIndex);

    // "Button", "Axis", "Vector2", "Vector3"; empty accepts any. Defaults to
    // "Button" for a composite part, else the action's expected control type.
    RebindingOperation& withExpectedControlType(std::string type);
    // "<Mouse>" (a whole device layout) or "<Gamepad>/leftStick" (a control and its parts).
    RebindingOperation& withControlsExcluding(std::string path);
    // Actuating this control cancels the operation.
    RebindingOperation& withCancelingThrough(std::string path);
    RebindingOperation& onComplete(Callback callback);
    RebindingOperation& onCancel(Callback callback);

    // Starts waiting (again, after an earlier end). A missing or enabled
    // action, or a binding that cannot be rebound, is logged and cancels.
    RebindingOperation& start();
    // Ends a running operation and calls onCancel; the binding keeps its path.
    void cancel();

    InputAction* action() const { return m_action.get(); }
    int bindingIndex() const { return m_bindingIndex; }
    const std::string& expectedControlType() const { return m_expectedControlType; }
    bool running() const { return m_running; }
    bool completed() const { return m_completed; }
    bool cancelled() const { return m_cancelled; }
    // The path that completed it, "<Keyboard>/t".
    const std::string& selectedControlPath() const { return m_selectedPath; }

private:
    friend class InputSystem;
    // A control of the device changed; true when the operation ended.
    bool offer(const InputDevice& device, int control);
    void finish(bool completed);

    Ref<InputAction> m_action;
    int m_bindingIndex;
    std::string m_expectedControlType;
    std::vector<std::string> m_excluded;
    std::vector<std::string> m_cancelThrough;
    Callback m_onComplete;
    Callback m_onCancel;
    std::string m_selectedPath;
    bool m_running = false;
    bool m_completed = false;
    bool m_cancelled = false;
};

// Binding index -1 picks the first binding that is not a composite.
std::shared_ptr<RebindingOperation> performInteractiveRebinding(InputAction& action, int bindingIndex = -1);

} // namespace platform
