/*
 * Stores control values and press flags for the input devices and collects what is injected into
 * them. The setters check and clamp their input, then queue a change with the system or gather
 * text, key presses, motion and touches in pending members. During its update the system hands
 * queued changes back through applyValue and takes over the pending members. Reads look up a
 * stored slot or compute a derived value from its parent. Press flags are kept separately and
 * updated as changes are applied, because hysteresis makes them depend on earlier values.
 */
#include "platform/input/InputDevice.h"

#include "platform/base/Log.h"
#include "platform/input/InputSystem.h"

#include <algorithm>

namespace platform {

// m_layout copies the member m_genericLayout, since the parameter has been moved from by then;
// this relies on m_genericLayout being declared before m_layout.
InputDevice::InputDevice(InputSystem& system, InputDeviceKind kind, std::string genericLayout, bool connected,
                         bool enabled)
    : m_system(system),
      m_kind(kind),
      m_genericLayout(std::move(genericLayout)),
      m_layout(m_genericLayout),
      m_connected(connected),
      m_enabled(enabled),
      m_defaultConnected(connected),
      m_defaultEnabled(enabled),
      m_controls(&inputControlsOf(kind)) {
    const size_t n = m_controls->size();
    m_dependents.resize(n);
    // Inverts the parent links so that applyValue can go from a control to what it feeds. A Dpad
    // control with parent 10 is entered under 10, 11, 12 and 13. Only direct parents are recorded,
    // so a derived button needs a stored control as its parent to have its press flag refreshed.
    for (size_t i = 0; i < n; ++i) {
        const InputControlInfo& c = (*m_controls)[i];
        if (c.parent < 0) continue;
        const int parts = c.source == InputControlSource::Dpad ? 4 : 1;
        for (int p = 0; p < parts; ++p) m_dependents[static_cast<size_t>(c.parent + p)].push_back(static_cast<int>(i));
    }
    m_state.assign(n, Vec3::zero());
    m_pressedAt.assign(n, 0);
    m_releasedAt.assign(n, 0);
    m_pressed.assign(n, 0);
}

bool InputDevice::setLayout(std::string_view layout) {
    if (!InputSystem::isFirstLayoutBasedOnSecond(layout, m_genericLayout)) {
        Log::warning("Input device layout '" + std::string(layout) + "' is not a registered " + m_genericLayout +
                     " layout");
        return false;
    }
    // Stores the registered spelling, whatever case the caller used. Paths resolve against the
    // current model, so bindings may start or stop matching and earlier resolutions have to go.
    m_layout = m_system.canonicalLayout(layout);
    m_system.invalidateResolution();
    markChanged();
    return true;
}

void InputDevice::markChanged() { m_changedAt = m_system.nextChangeStamp(); }

// Stored state is kept and still updated while disabled, so enabling again shows the values
// applied meanwhile.
void InputDevice::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    markChanged();
}

// Held buttons are dropped without a release being recorded, so wasReleasedThisFrame does not
// report a disconnect. The queue is purged because a later injection in the same frame reconnects
// the device, and the older changes would then be applied to it.
void InputDevice::setConnected(bool connected) {
    if (connected == m_connected) return;
    m_connected = connected;
    markChanged();
    if (!connected) {
        clearState();
        m_system.dropQueued(*this);
    }
}

// Ignores connection and enable, which readValue checks. Scalar results come back in x.
Vec3 InputDevice::rawValue(int control) const {
    if (control < 0 || static_cast<size_t>(control) >= m_controls->size()) return Vec3::zero();
    const InputControlInfo& c = (*m_controls)[static_cast<size_t>(control)];
    if (c.source == InputControlSource::Stored) return m_state[static_cast<size_t>(control)];
    if (c.source == InputControlSource::Dpad) {
        // Reads the four slots directly, so they must be stored controls. Up and left at 1 with
        // the others at 0 give (0 - 1, 1 - 0) = (-1, 1); opposite directions cancel out, and the
        // result is not normalized.
        const auto part = [&](int i) { return m_state[static_cast<size_t>(c.parent + i)].x; };
        return {part(3) - part(2), part(0) - part(1), 0.0f};
    }
    const Vec3 p = rawValue(c.parent);
    // A parent at (-0.6, 0.2) gives -0.6 for X, 0.6 for NegativeX and 0 for PositiveX.
    switch (c.source) {
    case InputControlSource::X: return {p.x, 0, 0};
    case InputControlSource::Y: return {p.y, 0, 0};
    case InputControlSource::Z: return {p.z, 0, 0};
    case InputControlSource::PositiveX: return {std::max(0.0f, p.x), 0, 0};
    case InputControlSource::NegativeX: return {std::max(0.0f, -p.x), 0, 0};
    case InputControlSource::PositiveY: return {std::max(0.0f, p.y), 0, 0};
    case InputControlSource::NegativeY: return {std::max(0.0f, -p.y), 0, 0};
    case InputControlSource::Copy: return p;
    default: return Vec3::zero();
    }
}

Vec3 InputDevice::readValue(int control) const {
    if (!m_connected || !m_enabled) return Vec3::zero();
    return rawValue(control);
}

Vec3 InputDevice::readValue(std::string_view control) const { return readValue(findControl(control)); }

Vec2 InputDevice::readVec2(std::string_view control) const {
    const Vec3 v = readValue(control);
    return {v.x, v.y};
}

// Does no range check, so the index must be valid.
bool InputDevice::rawPressed(int control) const {
    return m_pressed[static_cast<size_t>(control)] != 0;
}

bool InputDevice::isPressed(std::string_view control) const {
    const int i = findControl(control);
    return i >= 0 && m_connected && m_enabled && rawPressed(i);
}

// Compares update numbers, so a press and release applied in one update make this and
// wasReleasedThisFrame both true while isPressed is false. Zero means never, hence the extra check
// for the time before the first update.
bool InputDevice::wasPressedThisFrame(std::string_view control) const {
    const int i = findControl(control);
    return i >= 0 && m_system.updateCount() > 0 && m_pressedAt[static_cast<size_t>(i)] == m_system.updateCount();
}

bool InputDevice::wasReleasedThisFrame(std::string_view control) const {
    const int i = findControl(control);
    return i >= 0 && m_system.updateCount() > 0 && m_releasedAt[static_cast<size_t>(i)] == m_system.updateCount();
}

bool InputDevice::queueValue(std::string_view control, const Vec3& value) {
    const int i = findControl(control);
    if (i < 0) {
        Log::warning(m_genericLayout + " has no control '" + std::string(control) + "'");
        return false;
    }
    if ((*m_controls)[static_cast<size_t>(i)].source != InputControlSource::Stored) {
        Log::warning(m_genericLayout + " control '" + std::string(control) + "' is derived and cannot be set");
        return false;
    }
    // Connects at once rather than at the update, which skips changes of disconnected devices.
    // Rejected calls have returned before this and leave the connection as it was.
    if (!m_connected) {
        m_connected = true;
        markChanged();
    }
    m_system.enqueue(*this, i, value);
    m_system.ensureFrameDriver();
    return true;
}

// Expects a stored control. The value is written first because the refresh below reads it back
// through rawValue.
void InputDevice::applyValue(int control, const Vec3& value, uint64_t update) {
    m_state[static_cast<size_t>(control)] = value;
    markChanged();
    // Press flags of the control and of everything derived from it.
    auto refresh = [&](int c) {
        const InputControlInfo& info = (*m_controls)[static_cast<size_t>(c)];
        if (info.type != InputControlType::Button) return;
        // With the values 0.3, 0.5, 0.4, 0.3 the button goes down at 0.5, stays down at 0.4 and
        // comes up at the last 0.3. Between the two points the flag keeps its former state and no
        // update number is written.
        const float actuation = std::abs(rawValue(c).x);
        uint8_t& pressed = m_pressed[static_cast<size_t>(c)];
        if (!pressed && actuation >= kInputPressPoint) {
            pressed = 1;
            m_pressedAt[static_cast<size_t>(c)] = update;
        } else if (pressed && actuation < kInputReleasePoint) {
            pressed = 0;
            m_releasedAt[static_cast<size_t>(c)] = update;
        }
    };
    refresh(control);
    for (int d : m_dependents[static_cast<size_t>(control)]) refresh(d);
}

void InputDevice::clearState() {
    std::fill(m_state.begin(), m_state.end(), Vec3::zero());
    std::fill(m_pressed.begin(), m_pressed.end(), 0);
    markChanged();
}

// Sets connection and enable directly and leaves queued changes alone; InputSystem::reset empties
// the queue beforehand. Unlike clearState it also forgets when controls were last pressed or
// released.
void InputDevice::restoreDefaults() {
    clearState();
    std::fill(m_pressedAt.begin(), m_pressedAt.end(), 0);
    std::fill(m_releasedAt.begin(), m_releasedAt.end(), 0);
    m_layout = m_genericLayout;
    m_connected = m_defaultConnected;
    m_enabled = m_defaultEnabled;
    markChanged();
}

// ---- keyboard ---------------------------------------------------------------

Keyboard::Keyboard(InputSystem& system) : InputDevice(system, InputDeviceKind::Keyboard, "Keyboard", true, true) {}

void Keyboard::addText(std::string_view utf8) {
    m_pendingText += utf8;
    system().ensureFrameDriver(); // the next frame hands it on, even before any key was pressed
}

// The queued change drives the control, while the press list serves text editing; a release adds
// nothing to that list.
void Keyboard::setKey(std::string_view key, bool pressed) {
    queueValue(key, {pressed ? 1.0f : 0.0f, 0, 0});
    if (pressed) m_pendingPresses.emplace_back(key);
}

// Queues no state change, so wasPressedThisFrame is unaffected and the frame driver has to be
// requested here.
void Keyboard::addKeyRepeat(std::string_view key) {
    m_pendingPresses.emplace_back(key);
    system().ensureFrameDriver();
}

// ---- mouse ------------------------------------------------------------------

Mouse::Mouse(InputSystem& system) : InputDevice(system, InputDeviceKind::Pointer, "Mouse", true, true) {}

// Calls between two updates add up: (3, 0) and (-1, 0) become (2, 0). The sum bypasses queueValue,
// so the device is connected here; otherwise the update would skip the change.
void Mouse::addDelta(const Vec2& pixels) {
    m_pendingDelta += pixels;
    setConnected(true);
    system().ensureFrameDriver();
}

void Mouse::addScroll(const Vec2& steps) {
    m_pendingScroll += steps;
    setConnected(true);
    system().ensureFrameDriver();
}

void Mouse::setPosition(const Vec2& pixels) { queueValue("position", {pixels.x, pixels.y, 0}); }

void Mouse::setButton(std::string_view button, bool pressed) {
    // queueValue takes a stored control of whatever type, "position" for instance, so the names
    // are restricted here.
    if (!equalsIgnoreCase(button, "leftButton") && !equalsIgnoreCase(button, "rightButton") &&
        !equalsIgnoreCase(button, "middleButton")) {
        Log::warning("Mouse has no button '" + std::string(button) + "'");
        return;
    }
    queueValue(button, {pressed ? 1.0f : 0.0f, 0, 0});
}

// ---- gamepad ----------------------------------------------------------------

Gamepad::Gamepad(InputSystem& system) : InputDevice(system, InputDeviceKind::Gamepad, "Gamepad", false, true) {}

void Gamepad::setButton(std::string_view button, bool pressed) { setValue(button, pressed ? 1.0f : 0.0f); }

void Gamepad::setValue(std::string_view button, float value) {
    const int i = findControl(button);
    // An unknown name passes this check on purpose: queueValue logs and rejects it, as it does
    // derived buttons such as a stick direction.
    if (i >= 0 && controls()[static_cast<size_t>(i)].type != InputControlType::Button) {
        Log::warning("Gamepad control '" + std::string(button) + "' is not a button");
        return;
    }
    queueValue(button, {math::clamp01(value), 0, 0});
}

void Gamepad::setAxis(std::string_view stick, const Vec2& value) {
    // The d-pad vector is derived, so its buttons are set instead. (0.7, -0.5) gives right and
    // down 1, up and left 0. Queuing the zeros as well releases directions held before. The four
    // changes are applied one after another, so actions can see the steps in between.
    if (equalsIgnoreCase(stick, "dpad")) {
        queueValue("dpad/up", {value.y >= kInputPressPoint ? 1.0f : 0.0f, 0, 0});
        queueValue("dpad/down", {value.y <= -kInputPressPoint ? 1.0f : 0.0f, 0, 0});
        queueValue("dpad/left", {value.x <= -kInputPressPoint ? 1.0f : 0.0f, 0, 0});
        queueValue("dpad/right", {value.x >= kInputPressPoint ? 1.0f : 0.0f, 0, 0});
        return;
    }
    const int i = findControl(stick);
    if (i >= 0 && controls()[static_cast<size_t>(i)].type != InputControlType::Vector2) {
        Log::warning("Gamepad control '" + std::string(stick) + "' is not a stick");
        return;
    }
    // Clamps each axis by itself, so a full diagonal (1, 1) keeps its length of about 1.41.
    queueValue(stick, {math::clamp(value.x, -1.0f, 1.0f), math::clamp(value.y, -1.0f, 1.0f), 0});
}

// ---- accelerometer ------------------------------------------------------------

Accelerometer::Accelerometer(InputSystem& system)
    : InputDevice(system, InputDeviceKind::Accelerometer, "Accelerometer", false, false) {}

void Accelerometer::setAcceleration(const Vec3& g) { queueValue("acceleration", g); }

// ---- touchscreen ----------------------------------------------------------------

Touchscreen::Touchscreen(InputSystem& system)
    : InputDevice(system, InputDeviceKind::Touchscreen, "Touchscreen", false, true) {}

// A touch waiting to report its end no longer counts as live, so the same finger id can begin
// again within the frame and gets a second record. The pointer is good until m_records next
// changes.
Touchscreen::Record* Touchscreen::findLive(int fingerId) {
    for (Record& r : m_records)
        if (r.reported.fingerId == fingerId && !r.pendingEnd && !r.pendingCancel) return &r;
    return nullptr;
}

void Touchscreen::begin(int fingerId, const Vec2& position) {
    if (Record* live = findLive(fingerId)) {
        Log::warning("Touch " + std::to_string(fingerId) + " began twice; taken as a move");
        live->livePosition = position;
        return;
    }
    Record r;
    r.reported.fingerId = fingerId;
    r.reported.position = position;
    r.livePosition = position;
    m_records.push_back(r);
    setConnected(true);
    system().ensureFrameDriver();
}

void Touchscreen::move(int fingerId, const Vec2& position) {
    Record* live = findLive(fingerId);
    if (!live) {
        Log::warning("Touch " + std::to_string(fingerId) + " moved without having begun");
        return;
    }
    // Overwrites the position, so several moves within one frame are reported as a single delta.
    live->livePosition = position;
}

void Touchscreen::end(int fingerId, const Vec2& position) {
    Record* live = findLive(fingerId);
    if (!live) {
        Log::warning("Touch " + std::to_string(fingerId) + " ended without having begun");
        return;
    }
    live->livePosition = position;
    // The record stays until latchFrame has reported the end; erasing it here would lose the Ended
    // phase.
    live->pendingEnd = true;
}

void Touchscreen::cancel(int fingerId) {
    Record* live = findLive(fingerId);
    if (!live) return;
    live->pendingCancel = true;
}

// When a finger ended and began again in one frame, two touches share the id and the older one is
// found. The pointer is valid until the next latchFrame or clearTouches.
const Touch* Touchscreen::findTouch(int fingerId) const {
    for (const Touch& t : m_frame)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// Called once per update. A touch that begins at (10, 10) and ends at (15, 10) before the first
// update reports Began at (15, 10) with zero delta, then Ended in the second frame, and is erased
// in the third.
void Touchscreen::latchFrame() {
    // Touches reported as over last frame are gone now.
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [](const Record& r) {
                                       return !r.pendingBegin && (r.reported.phase == TouchPhase::Ended ||
                                                                  r.reported.phase == TouchPhase::Cancelled);
                                   }),
                    m_records.end());
    m_frame.clear();
    for (Record& r : m_records) {
        Touch& t = r.reported;
        if (r.pendingBegin) {
            // A touch that begins and ends within one frame still shows Began first.
            r.pendingBegin = false;
            t.position = r.livePosition;
            t.delta = Vec2::zero();
            t.phase = TouchPhase::Began;
        } else {
            // The delta has to be taken before the reported position is overwritten: from (10, 10)
            // to (14, 13) it is (4, 3).
            t.delta = r.livePosition - t.position;
            t.position = r.livePosition;
            if (r.pendingCancel)
                t.phase = TouchPhase::Cancelled;
            else if (r.pendingEnd)
                t.phase = TouchPhase::Ended;
            else
                t.phase = t.delta == Vec2::zero() ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        m_frame.push_back(t);
    }
}

// Drops touches outright, without an Ended or Cancelled frame.
void Touchscreen::clearTouches() {
    m_records.clear();
    m_frame.clear();
}

} // namespace platform
