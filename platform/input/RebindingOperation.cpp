/*
 * Waits for the next suitable control and makes it the override of one binding. start() checks
 * that the binding can be rebound and registers with the InputSystem, which holds rebinds only
 * weakly, so the caller's pointer keeps the operation alive. offer() then takes one changed
 * control at a time and either leaves the operation waiting or ends it. Every end, including a
 * refused start, goes through finish(), which sets the result flags and runs the matching
 * callback.
 */
#include "platform/input/RebindingOperation.h"

#include "platform/base/Log.h"
#include "platform/input/InputAction.h"
#include "platform/input/InputSystem.h"

namespace platform {
namespace {

// "<Mouse>" covers the device; "<Gamepad>/leftStick" the control and its parts.
bool pathCovers(std::string_view pattern, const InputDevice& device, const InputControlInfo& control) {
    // A pattern for a base layout also covers the models built on it. A control name must match
    // whole or up to a '/': "leftStick" covers "leftStick/x", but not "leftStickPress", whose
    // character after the prefix is 'P'. A pattern that does not parse covers nothing.
    const std::optional<InputControlPath> p = parseInputControlPath(pattern);
    if (!p || !InputSystem::isFirstLayoutBasedOnSecond(device.layout(), p->layout)) return false;
    if (p->control.empty()) return true;
    if (equalsIgnoreCase(control.name, p->control)) return true;
    return control.name.size() > p->control.size() && control.name[p->control.size()] == '/' &&
           equalsIgnoreCase(std::string_view(control.name).substr(0, p->control.size()), p->control);
}

} // namespace

RebindingOperation::RebindingOperation(InputAction& action, int bindingIndex)
    : m_action(&action), m_bindingIndex(bindingIndex) {
    // An index out of range is accepted here with no expected type; start() reports it. The
    // composite test comes first because an action that wants a Vector2 still needs a button for
    // each part.
    if (bindingIndex >= 0 && static_cast<size_t>(bindingIndex) < action.bindings().size()) {
        // Composite parts are directions: any button-like control.
        if (action.bindings()[static_cast<size_t>(bindingIndex)].isPartOfComposite)
            m_expectedControlType = "Button";
        else if (!action.expectedControlType().empty())
            m_expectedControlType = action.expectedControlType();
        else if (action.type() == InputActionType::Button)
            m_expectedControlType = "Button";
    }
}

RebindingOperation& RebindingOperation::withExpectedControlType(std::string type) {
    // The default chosen in the constructor is replaced even by an unknown name, since an empty
    // type accepts any control.
    if (!isKnownInputControlTypeName(type)) {
        Log::warning("Rebinding: unknown control type '" + type + "'; any control will do");
        type.clear();
    }
    m_expectedControlType = std::move(type);
    return *this;
}

RebindingOperation& RebindingOperation::withControlsExcluding(std::string path) {
    // Calls add up: each valid path joins the earlier ones, and they stay for later starts.
    if (!parseInputControlPath(path))
        Log::warning("Rebinding: '" + path + "' is not a control path; nothing excluded by it");
    else
        m_excluded.push_back(std::move(path));
    return *this;
}

RebindingOperation& RebindingOperation::withCancelingThrough(std::string path) {
    if (!parseInputControlPath(path))
        Log::warning("Rebinding: '" + path + "' is not a control path; it cannot cancel");
    else
        m_cancelThrough.push_back(std::move(path));
    return *this;
}

RebindingOperation& RebindingOperation::onComplete(Callback callback) {
    m_onComplete = std::move(callback);
    return *this;
}

RebindingOperation& RebindingOperation::onCancel(Callback callback) {
    m_onCancel = std::move(callback);
    return *this;
}

RebindingOperation& RebindingOperation::start() {
    // A second start while waiting changes nothing, so the operation is registered once per run.
    // After an end, the old result is cleared first.
    if (m_running) return *this;
    m_completed = false;
    m_cancelled = false;
    m_selectedPath.clear();

    // The order matters: the action must exist before its bindings are counted, and the index must
    // be in range before the binding is read.
    std::string problem;
    const InputAction* action = m_action.get();
    if (!action) {
        problem = "its action no longer exists";
    } else if (m_bindingIndex < 0 || static_cast<size_t>(m_bindingIndex) >= action->bindings().size()) {
        problem = "action '" + action->fullName() + "' has no binding " + std::to_string(m_bindingIndex);
    } else if (action->bindings()[static_cast<size_t>(m_bindingIndex)].isComposite()) {
        problem = "binding " + std::to_string(m_bindingIndex) + " of '" + action->fullName() +
                  "' is a composite; rebind its parts";
    } else if (action->enabled()) {
        problem = "action '" + action->fullName() + "' is enabled; disable it first";
    }
    // Empty when no shared_ptr owns this object, for example one on the stack; the InputSystem
    // could not track it then.
    const std::shared_ptr<RebindingOperation> self = weak_from_this().lock();
    if (problem.empty() && !self) problem = "it was not made by performInteractiveRebinding";
    m_running = true;
    if (!problem.empty()) {
        Log::error("Cannot start interactive rebinding: " + problem);
        // onCancel therefore runs before start() returns.
        finish(false);
        return *this;
    }
    InputSystem& input = InputSystem::instance();
    input.addRebind(self);
    // The action is disabled, so it may not have caused the frame hook to be installed; without
    // updates no control would be offered.
    input.ensureFrameDriver();
    return *this;
}

void RebindingOperation::cancel() {
    // Does nothing once ended, so one run never reports twice.
    if (m_running) finish(false);
}

void RebindingOperation::finish(bool completed) {
    // The callback may drop the last owner.
    const std::shared_ptr<RebindingOperation> keepAlive = weak_from_this().lock();
    // The state is final before the callback runs, so the callback can read the result or call
    // start() again.
    m_running = false;
    m_completed = completed;
    m_cancelled = !completed;
    // A copy, because the callback may replace the stored one while it is running.
    const Callback callback = completed ? m_onComplete : m_onCancel;
    if (callback) callback(*this);
}

bool RebindingOperation::offer(const InputDevice& device, int control) {
    InputAction* action = m_action.get();
    if (!action) {
        finish(false);
        return true;
    }
    // Input from such a device is ignored and the operation keeps waiting.
    if (!device.connected() || !device.enabled()) return false;
    // The changed control comes first, then the controls that depend on it. If a stick moves while
    // a button is expected, the stick fails the type test and one of its dependents can still
    // qualify.
    std::vector<int> candidates{control};
    const std::vector<int>& derived = device.dependents(control);
    candidates.insert(candidates.end(), derived.begin(), derived.end());
    const auto actuated = [&](int c) { return device.readValue(c).magnitude() >= kInputPressPoint; };

    // All candidates are tested for cancelling before any is selected; otherwise a cancel key,
    // itself a button, could be bound.
    for (int c : candidates) {
        const InputControlInfo& info = device.controls()[static_cast<size_t>(c)];
        if (!actuated(c)) continue;
        for (const std::string& pattern : m_cancelThrough)
            if (pathCovers(pattern, device, info)) {
                finish(false);
                return true;
            }
    }
    for (int c : candidates) {
        const InputControlInfo& info = device.controls()[static_cast<size_t>(c)];
        if (info.noisy || !actuated(c) || !inputControlTypeMatches(m_expectedControlType, info.type)) continue;
        bool excluded = false;
        for (const std::string& pattern : m_excluded) excluded = excluded || pathCovers(pattern, device, info);
        if (excluded) continue;
        const std::string path = "<" + device.genericLayout() + ">/" + info.name;
        // The override is in place before onComplete runs. If the action refuses it, the operation
        // ends as cancelled.
        if (!action->applyBindingOverride(m_bindingIndex, path)) {
            finish(false);
            return true;
        }
        // Set before finish(), since the callback may read selectedControlPath().
        m_selectedPath = path;
        finish(true);
        return true;
    }
    return false;
}

std::shared_ptr<RebindingOperation> performInteractiveRebinding(InputAction& action, int bindingIndex) {
    // With a composite at 0 and its first part at 1, this picks 1. If all bindings are composites
    // or there are none, the index stays negative and start() reports it.
    if (bindingIndex < 0) {
        const std::vector<InputBinding>& bindings = action.bindings();
        for (size_t i = 0; i < bindings.size(); ++i)
            if (!bindings[i].isComposite()) {
                bindingIndex = static_cast<int>(i);
                break;
            }
    }
    return std::make_shared<RebindingOperation>(action, bindingIndex);
}

} // namespace platform
