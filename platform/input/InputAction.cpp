/*
 * Turns readings of device controls into one value per action and reports its changes through
 * phase events. Construction reduces binding names to compact ids; enabling then registers the
 * action with the input system, whose updates lead to evaluate(). That picks the strongest
 * binding, moves the press and phase state on, and calls handlers through raisePhase(). Handlers
 * may disable or even destroy the action, so code that runs after one must first check that it may
 * still touch members. Binding overrides swap only the path and mark the cached control and value
 * stale, so the next read resolves again.
 */
#include "platform/input/InputAction.h"

#include "platform/base/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"
#include "platform/input/RebindingOperation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {
namespace {

// Linear search ignoring case; the first match wins, and a name missing from the table yields the
// caller's fallback instead of an error.
template <class Kind, size_t N>
Kind kindOf(std::string_view name, const std::pair<const char*, Kind> (&names)[N], Kind otherwise) {
    for (const auto& [text, kind] : names)
        if (equalsIgnoreCase(name, text)) return kind;
    return otherwise;
}

} // namespace

// Compares length, not sign, so an axis at -0.6 counts as a button held down.
bool InputAction::CallbackContext::readValueAsButton() const { return value.magnitude() >= kInputPressPoint; }

// Members initialise in the order the class declares them, so m_bindings must stay declared before
// m_resolved, which takes its size from it.
InputAction::InputAction(InputActionMap& map, InputActionData data)
    : m_map(map),
      m_name(std::move(data.name)),
      m_type(data.actionType),
      m_expectedControlType(std::move(data.expectedControlType)),
      m_bindings(std::move(data.bindings)),
      m_resolved(m_bindings.size()),
      m_sequence(InputSystem::instance().nextActionSequence()) {
    shapeBindings();
}

// Bindings share one flat processor list, and each shape keeps its own range in it. Unrecognised
// names become Unknown or None entries, so a typo in the data is tolerated and simply has no
// effect when values are computed.
void InputAction::shapeBindings() {
    using C = CompositeKind;
    using S = PartSlot;
    using P = ProcessorKind;
    static constexpr std::pair<const char*, C> kComposites[] = {{"1DAxis", C::Axis1D}, {"2DVector", C::Vector2D}};
    static constexpr std::pair<const char*, S> kParts[] = {{"negative", S::Negative}, {"positive", S::Positive},
                                                           {"up", S::Up},             {"down", S::Down},
                                                           {"left", S::Left},         {"right", S::Right}};
    static constexpr std::pair<const char*, P> kProcessors[] = {
        {"invert", P::Invert}, {"scale", P::Scale}, {"deadzone", P::Deadzone}};
    m_shapes.assign(m_bindings.size(), Shape{});
    m_processors.clear();
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        const InputBinding& b = m_bindings[i];
        Shape& shape = m_shapes[i];
        if (b.isComposite()) shape.composite = kindOf(b.composite, kComposites, C::Unknown);
        if (b.isPartOfComposite) shape.part = kindOf(b.name, kParts, S::None);
        // Taken before this binding's processors are appended, so the count below is a plain
        // difference. Bindings with 2, 0 and 1 processors get the ranges (first 0, count 2), (2,
        // 0) and (2, 1).
        shape.firstProcessor = static_cast<uint32_t>(m_processors.size());
        for (const InputProcessor& p : b.processors)
            m_processors.push_back({kindOf(p.name, kProcessors, P::Unknown), p.factor, p.min, p.max});
        shape.processorCount = static_cast<uint32_t>(m_processors.size()) - shape.firstProcessor;
    }
}

// Each step works on the previous result, so order matters: with the default deadzone, 0.1 scaled
// by 2 first passes the 0.125 minimum, while the reverse order yields 0.
Vec3 InputAction::applyProcessors(const Shape& shape, Vec3 v) const {
    for (uint32_t i = 0; i < shape.processorCount; ++i) {
        const ShapedProcessor& p = m_processors[shape.firstProcessor + i];
        switch (p.kind) {
        case ProcessorKind::Invert:
            v = -v;
            break;
        case ProcessorKind::Scale:
            v *= p.factor;
            break;
        case ProcessorKind::Deadzone: {
            // Radial for vectors; rescales what is left so the range stays 0..1.
            const float m = v.magnitude();
            // The second test matters when min is 0: a zero vector would otherwise reach the
            // division by m below.
            if (m < p.min || m <= 0.0f) {
                v = Vec3::zero();
            } else {
                // With min 0.125 and max 0.925, a length of 0.525 becomes 0.4 / 0.8 = 0.5.
                // Dividing by m then changes only the length and keeps the direction. A max not
                // above min leaves no range to rescale, so whatever passes min reads as full
                // length.
                const float span = p.max - p.min;
                const float scaled = span > 0.0f ? math::clamp01((m - p.min) / span) : 1.0f;
                v = v * (scaled / m);
            }
            break;
        }
        case ProcessorKind::Unknown:
            break;
        }
    }
    return v;
}

InputAction::~InputAction() {
    // The input system must drop its entry before the object goes away. No cancelled event is
    // raised on this path, unlike in disable().
    if (m_enabled) InputSystem::instance().removeEnabledAction(*this);
}

std::string InputAction::fullName() const { return m_map.name() + "/" + m_name; }

InputActionAsset& InputAction::asset() const { return m_map.asset(); }

void InputAction::enable() { setEnabled(true, true); }
void InputAction::disable() { setEnabled(false, true); }

// A call that changes nothing returns early and raises no events. Otherwise the generation moves
// on, which tells a raisePhase() further up the call stack that its evaluation is out of date.
void InputAction::setEnabled(bool enabled, bool notify) {
    if (enabled == m_enabled) return;
    InputSystem& input = InputSystem::instance();
    ++m_generation;
    m_evaluatedAt = 0;
    if (enabled) {
        m_enabled = true;
        m_phase = InputActionPhase::Waiting;
        m_value = Vec3::zero();
        m_valueBinding = -1;
        m_pressed = false;
        m_restAfterRelease = false;
        // A button already held when the action comes on must be let go first.
        m_waitForRelease = false;
        if (m_type == InputActionType::Button) {
            int binding = -1;
            // Tested against the lower release point, so a trigger resting at 0.4 also counts as
            // held and has to drop below 0.375. Value actions skip this, so a stick already tilted
            // starts them at the next evaluation.
            m_waitForRelease = computeValue(&binding).magnitude() >= kInputReleasePoint;
        }
        input.addEnabledAction(*this);
        input.ensureFrameDriver();
        if (notify) InputSystem::onActionChange.raise(InputActionChangeEvent::of(InputActionChange::ActionEnabled, this));
        return;
    }
    // The cancelled handlers below may destroy this action, so self is checked before members are
    // used again. The state is reset first, so handlers already see a disabled action with a zero
    // value.
    Ref<InputAction> self(this);
    const InputActionPhase was = m_phase;
    m_enabled = false;
    m_phase = InputActionPhase::Disabled;
    m_value = Vec3::zero();
    m_valueBinding = -1;
    // Disabling counts as letting go, so wasReleasedThisFrame() is true for the current update if
    // the action was pressed.
    if (m_pressed) {
        m_pressed = false;
        m_releasedAt = input.updateCount();
    }
    input.removeEnabledAction(*this);
    if (was == InputActionPhase::Started || was == InputActionPhase::Performed) {
        CallbackContext ctx{this, InputActionPhase::Cancelled, Vec3::zero(), -1};
        cancelled.raise(ctx);
        if (!self) return;
        InputSystem::onActionChange.raise(InputActionChangeEvent::of(InputActionChange::ActionCancelled, this));
        if (!self) return;
    }
    if (notify) InputSystem::onActionChange.raise(InputActionChangeEvent::of(InputActionChange::ActionDisabled, this));
}

bool InputAction::wasPressedThisFrame() const {
    // Zero means it has not happened yet; without that test, a fresh action would report a press
    // while the update count is still 0.
    return m_pressedAt != 0 && m_pressedAt == InputSystem::instance().updateCount();
}
bool InputAction::wasReleasedThisFrame() const {
    return m_releasedAt != 0 && m_releasedAt == InputSystem::instance().updateCount();
}
bool InputAction::wasPerformedThisFrame() const {
    return m_performedAt != 0 && m_performedAt == InputSystem::instance().updateCount();
}

// ---- evaluation -------------------------------------------------------------

Vec3 InputAction::controlBindingValue(size_t index) {
    InputSystem& input = InputSystem::instance();
    Resolved& r = m_resolved[index];
    // The device lookup is cached per binding and repeated only after the input system's resolve
    // version moves or setOverride() zeroes the stored one.
    if (r.version != input.resolveVersion()) {
        r.control = -1;
        r.device = input.resolve(m_bindings[index].effectivePath(), &r.control);
        r.version = input.resolveVersion();
    }
    // While the keyboard is captured its bindings read as zero, as does a path that resolved to no
    // device; other devices keep driving the action.
    if (!r.device || (r.device->kind() == InputDeviceKind::Keyboard && input.keyboardCaptured())) return Vec3::zero();
    return applyProcessors(m_shapes[index], r.device->readValue(r.control));
}

// Reads the run of part bindings directly after the composite, stopping at the first binding that
// is not a part. Each part's own processors apply first, the composite's last, to the combined
// value.
Vec3 InputAction::compositeValue(size_t index) {
    float slots[static_cast<size_t>(PartSlot::None) + 1] = {}; // the last one takes unknown parts
    for (size_t p = index + 1; p < m_bindings.size() && m_bindings[p].isPartOfComposite; ++p) {
        float& slot = slots[static_cast<size_t>(m_shapes[p].part)];
        // Several bindings for the same part do not add up: the strongest counts, so 1 and 0.4 on
        // "up" give 1. Using the magnitude drops the sign, so "invert" on a part has no effect.
        slot = std::max(slot, controlBindingValue(p).magnitude());
    }
    const auto at = [&](PartSlot part) { return slots[static_cast<size_t>(part)]; };
    Vec3 out;
    const Shape& shape = m_shapes[index];
    if (shape.composite == CompositeKind::Axis1D) {
        // Both sides held cancel out.
        out = {at(PartSlot::Positive) - at(PartSlot::Negative), 0, 0};
    } else if (shape.composite == CompositeKind::Vector2D) {
        // Keeps diagonals no stronger than straight directions: right and up together give (1, 1),
        // which is shortened to about (0.71, 0.71).
        const Vec2 v = Vec2::clampMagnitude(
            {at(PartSlot::Right) - at(PartSlot::Left), at(PartSlot::Up) - at(PartSlot::Down)}, 1.0f);
        out = {v.x, v.y, 0};
    } else {
        return Vec3::zero();
    }
    return applyProcessors(shape, out);
}

Vec3 InputAction::computeValue(int* bindingIndex) {
    Vec3 best;
    float bestMagnitude = 0.0f;
    *bindingIndex = -1;
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        const InputBinding& b = m_bindings[i];
        if (b.isPartOfComposite) continue; // read through its composite
        const Vec3 v = b.isComposite() ? compositeValue(i) : controlBindingValue(i);
        const float m = v.magnitude();
        // The strict comparison lets the earlier binding win a tie, and leaves the index at -1
        // when nothing is actuated.
        if (m > bestMagnitude) {
            best = v;
            bestMagnitude = m;
            *bindingIndex = static_cast<int>(i);
        }
    }
    return best;
}

// Cancelled is passing: handlers see it in the context, while the action itself is already back to
// Waiting and can start again.
bool InputAction::raisePhase(Event<CallbackContext&>& event, InputActionPhase phase, InputActionChange change) {
    Ref<InputAction> self(this);
    const uint64_t generation = m_generation;
    m_phase = phase == InputActionPhase::Cancelled ? InputActionPhase::Waiting : phase;
    if (phase == InputActionPhase::Performed) m_performedAt = InputSystem::instance().updateCount();
    CallbackContext ctx{this, phase, m_value, m_valueBinding};
    event.raise(ctx);
    // The generation also catches a handler that disables and re-enables the action, which
    // m_enabled alone would not show. self is tested first because m_generation must not be read
    // once the action is gone.
    if (!self || m_generation != generation) return false;
    InputSystem::onActionChange.raise(InputActionChangeEvent::of(change, this));
    return self && m_generation == generation;
}

void InputAction::evaluate() {
    InputSystem& input = InputSystem::instance();
    // Skips the work when neither the resolution nor the devices used last time have changed. A
    // stamp of 0 forces a full pass, as after enabling or an override.
    if (m_evaluatedAt != 0 && m_evaluatedResolve == input.resolveVersion() &&
        !input.changedSince(m_boundDevices, m_evaluatedAt))
        return;
    int binding = -1;
    const Vec3 value = computeValue(&binding);
    // Stamped before any handler runs: whatever a handler changes comes later.
    m_evaluatedAt = input.changeStamp();
    m_evaluatedResolve = input.resolveVersion();
    m_boundDevices = 0;
    // Composite entries are never resolved themselves and have no device; their parts supply the
    // bits.
    for (const Resolved& r : m_resolved)
        if (r.device) m_boundDevices |= 1u << static_cast<unsigned>(r.device->kind());
    const float magnitude = value.magnitude();
    const Vec3 previous = m_value;
    m_value = value;
    m_valueBinding = binding;

    if (m_waitForRelease) {
        if (magnitude >= kInputReleasePoint) return;
        m_waitForRelease = false;
    }

    const uint64_t now = input.updateCount();
    bool released = false;
    // The gap between the two thresholds stops flicker: rising to 0.45 is not a press, 0.6 is,
    // falling back to 0.4 still holds, and 0.3 releases.
    if (!m_pressed && magnitude >= kInputPressPoint) {
        m_pressed = true;
        m_pressedAt = now;
    } else if (m_pressed && magnitude < kInputReleasePoint) {
        m_pressed = false;
        m_releasedAt = now;
        released = true;
    }

    using P = InputActionPhase;
    using C = InputActionChange;
    if (m_type == InputActionType::Value) {
        if (m_phase == P::Waiting) {
            if (magnitude > 0.0f) {
                // On false the action may no longer exist, so nothing after this may touch a
                // member.
                if (!raisePhase(started, P::Started, C::ActionStarted)) return;
                raisePhase(performed, P::Performed, C::ActionPerformed);
            }
        } else if (magnitude == 0.0f) {
            raisePhase(cancelled, P::Cancelled, C::ActionCancelled);
        } else if (value != previous) {
            raisePhase(performed, P::Performed, C::ActionPerformed);
        }
        return;
    }

    // After a release only a new press or a return to rest starts it again,
    // so a trigger resting just above zero does not start and cancel anew.
    if (magnitude == 0.0f) m_restAfterRelease = false;
    // A new press counts even without a return to zero: a trigger going 0.6, 0.3, 0.7 cancels at
    // 0.3 and starts again at 0.7.
    if (m_phase == P::Waiting && magnitude > 0.0f && (!m_restAfterRelease || m_pressed)) {
        m_restAfterRelease = false;
        if (!raisePhase(started, P::Started, C::ActionStarted)) return;
    }
    // Deliberately not an else of the start above: a key jumping from 0 to 1 gets started and
    // performed in the same evaluation. A light pull to 0.3 stays started, and is cancelled
    // without performed if it returns to zero.
    if (m_phase == P::Started) {
        if (m_pressed)
            raisePhase(performed, P::Performed, C::ActionPerformed);
        else if (magnitude == 0.0f)
            raisePhase(cancelled, P::Cancelled, C::ActionCancelled);
    } else if (m_phase == P::Performed && released) {
        // Set before the event because a handler may destroy the action.
        m_restAfterRelease = true;
        raisePhase(cancelled, P::Cancelled, C::ActionCancelled);
    }
}

// ---- bindings -----------------------------------------------------------------

int InputAction::bindingIndexOf(std::string_view bindingId) const {
    // Bindings without an id would otherwise match an empty search.
    if (bindingId.empty()) return -1;
    for (size_t i = 0; i < m_bindings.size(); ++i)
        if (m_bindings[i].id == bindingId) return static_cast<int>(i);
    return -1;
}

// The index is not checked here; callers do that. Clearing the evaluation stamp as well makes the
// new path count at the next evaluation even if no device has moved.
void InputAction::setOverride(size_t index, std::string path) {
    m_bindings[index].overridePath = std::move(path);
    m_resolved[index].version = 0;
    m_evaluatedAt = 0;
}

void InputAction::notifyBoundControlsChanged() {
    InputSystem::onActionChange.raise(InputActionChangeEvent::of(InputActionChange::BoundControlsChanged, this));
}

bool InputAction::applyBindingOverride(int bindingIndex, std::string_view path) {
    if (bindingIndex < 0 || static_cast<size_t>(bindingIndex) >= m_bindings.size()) {
        Log::error("Input action '" + fullName() + "' has no binding " + std::to_string(bindingIndex));
        return false;
    }
    // A composite has no path of its own to read, so an override on it would do nothing.
    if (m_bindings[static_cast<size_t>(bindingIndex)].isComposite()) {
        Log::error("Input action '" + fullName() + "': binding " + std::to_string(bindingIndex) +
                   " is a composite; override its parts");
        return false;
    }
    if (!InputSystem::instance().isValidPath(path)) {
        Log::error("Input action '" + fullName() + "': '" + std::string(path) + "' names no known control");
        return false;
    }
    setOverride(static_cast<size_t>(bindingIndex), std::string(path));
    notifyBoundControlsChanged();
    return true;
}

void InputAction::removeBindingOverride(int bindingIndex) {
    if (bindingIndex < 0 || static_cast<size_t>(bindingIndex) >= m_bindings.size()) {
        Log::error("Input action '" + fullName() + "' has no binding " + std::to_string(bindingIndex));
        return;
    }
    if (!m_bindings[static_cast<size_t>(bindingIndex)].hasOverride()) return;
    // An empty override makes effectivePath() fall back to the authored path.
    setOverride(static_cast<size_t>(bindingIndex), {});
    notifyBoundControlsChanged();
}

void InputAction::removeAllBindingOverrides() {
    bool changed = false;
    for (size_t i = 0; i < m_bindings.size(); ++i)
        if (m_bindings[i].hasOverride()) {
            setOverride(i, {});
            changed = true;
        }
    // One event covers the whole batch, and none is raised if no binding had an override.
    if (changed) notifyBoundControlsChanged();
}

std::string InputAction::getBindingDisplayString(int bindingIndex, std::string* deviceLayoutName,
                                                 std::string* controlPath, InputBindingDisplayOptions options) const {
    // Cleared up front so that the early returns leave no text from a previous call.
    if (deviceLayoutName) deviceLayoutName->clear();
    if (controlPath) controlPath->clear();
    if (bindingIndex < 0 || static_cast<size_t>(bindingIndex) >= m_bindings.size()) return {};
    const InputBinding& b = m_bindings[static_cast<size_t>(bindingIndex)];

    if (b.isComposite()) {
        std::string text;
        for (size_t p = static_cast<size_t>(bindingIndex) + 1; p < m_bindings.size() && m_bindings[p].isPartOfComposite;
             ++p) {
            const std::string part = getBindingDisplayString(static_cast<int>(p), nullptr, nullptr, options);
            // Parts without text are skipped before the separator is added, so no stray "/"
            // appears.
            if (part.empty()) continue;
            if (!text.empty()) text += "/";
            text += part;
        }
        return text;
    }

    const std::string& path =
        hasOption(options, InputBindingDisplayOptions::IgnoreBindingOverrides) ? b.path : b.effectivePath();
    const std::optional<InputControlPath> parsed = parseInputControlPath(path);
    if (!parsed || parsed->control.empty()) return {};

    const InputSystem& input = InputSystem::instance();
    std::string layout = input.canonicalLayout(parsed->layout);
    InputDeviceKind kind{};
    const int index = input.layoutKind(layout, &kind) ? findInputControl(kind, parsed->control) : -1;
    if (index < 0) {
        // Unknown to every device: show what the data says.
        if (deviceLayoutName) *deviceLayoutName = layout.empty() ? parsed->layout : layout;
        if (controlPath) *controlPath = parsed->control;
        return parsed->control;
    }
    // The model of the connected device names its controls ("Cross" on a DualSense).
    int control = -1;
    // Only the layout name changes here; the control entry still comes from the device kind the
    // path names. Without a connected device the path's own layout stays.
    if (const InputDevice* device = input.resolve(path, &control); device && device->connected())
        layout = device->layout();
    const InputControlInfo& info = inputControlsOf(kind)[static_cast<size_t>(index)];
    if (deviceLayoutName) *deviceLayoutName = layout;
    if (controlPath) *controlPath = info.name;
    std::string text = input.controlDisplayName(layout, info);
    if (hasOption(options, InputBindingDisplayOptions::DontOmitDevice)) text += " [" + layout + "]";
    return text;
}

std::shared_ptr<RebindingOperation> InputAction::performInteractiveRebinding(int bindingIndex) {
    return platform::performInteractiveRebinding(*this, bindingIndex);
}

} // namespace platform
