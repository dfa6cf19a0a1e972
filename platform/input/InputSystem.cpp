/*
 * Runs the input frame, resolves binding paths and keeps the table of layouts. An update takes the
 * queued changes and applies them one by one; after each, rebinding operations are offered the
 * control and the enabled actions are evaluated. Handlers called from there may change the list of
 * enabled actions, so additions and removals call guardWalk first. Layouts form chains from a
 * device model up to a generic layout, and both path resolution and display names follow these
 * chains. The frame hook is registered with the runtime the first time a device asks for it.
 */
#include "platform/input/InputSystem.h"

#include "platform/core/Component.h"
#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/RebindingOperation.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values, which UTF-8 bytes can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// The most specific field that is set decides alone: with an action given, map and asset are not
// looked at. An event with just an asset concerns the actions of that asset, and an event with no
// field set concerns none.
bool InputActionChangeEvent::concerns(const InputAction& a) const {
    if (action) return action == &a;
    if (map) return map == &a.actionMap();
    if (asset) return asset == &a.asset();
    return false;
}

InputSystem& InputSystem::instance() {
    // Never destroyed: assets released during exit still unregister their actions.
    static InputSystem* const system = new InputSystem();
    return *system;
}

// Uses addLayout and not registerLayout, which would call instance() while its static is still
// being initialized. addLayout does not check the base, so the order here must keep bases ahead of
// what builds on them.
InputSystem::InputSystem()
    : m_keyboard(*this), m_mouse(*this), m_gamepad(*this), m_accelerometer(*this), m_touchscreen(*this) {
    addLayout("Keyboard", "", InputDeviceKind::Keyboard, {});
    addLayout("Pointer", "", InputDeviceKind::Pointer, {});
    addLayout("Mouse", "Pointer", InputDeviceKind::Pointer, {});
    addLayout("Gamepad", "", InputDeviceKind::Gamepad, {});
    addLayout("XInputController", "Gamepad", InputDeviceKind::Gamepad,
              {{"buttonSouth", "A"},
               {"buttonEast", "B"},
               {"buttonWest", "X"},
               {"buttonNorth", "Y"},
               {"leftShoulder", "LB"},
               {"rightShoulder", "RB"},
               {"leftTrigger", "LT"},
               {"rightTrigger", "RT"},
               {"start", "Menu"},
               {"select", "View"}});
    addLayout("DualShockGamepad", "Gamepad", InputDeviceKind::Gamepad,
              {{"buttonSouth", "Cross"},
               {"buttonEast", "Circle"},
               {"buttonWest", "Square"},
               {"buttonNorth", "Triangle"},
               {"leftShoulder", "L1"},
               {"rightShoulder", "R1"},
               {"leftTrigger", "L2"},
               {"rightTrigger", "R2"},
               {"leftStickPress", "L3"},
               {"rightStickPress", "R3"},
               {"start", "Options"},
               {"select", "Share"}});
    addLayout("DualShock4GamepadHID", "DualShockGamepad", InputDeviceKind::Gamepad, {});
    // Overrides one label and inherits the rest: "buttonSouth" is still "Cross", found on
    // DualShockGamepad.
    addLayout("DualSenseGamepadHID", "DualShockGamepad", InputDeviceKind::Gamepad, {{"select", "Create"}});
    addLayout("Accelerometer", "", InputDeviceKind::Accelerometer, {});
    addLayout("Touchscreen", "", InputDeviceKind::Touchscreen, {});
}

// ---- layouts ----------------------------------------------------------------

void InputSystem::addLayout(std::string name, std::string base, InputDeviceKind kind,
                            const std::map<std::string, std::string>& displayNames) {
    Layout layout;
    layout.name = std::move(name);
    layout.base = std::move(base);
    layout.kind = kind;
    for (const auto& [control, label] : displayNames) layout.displayNames[lowerCase(control)] = label;
    // The key is taken before the layout is moved away. It is lower case for lookups, while the
    // name keeps its spelling. An existing entry with the same key would be replaced, so
    // registerLayout checks for one first.
    const std::string key = lowerCase(layout.name);
    m_layouts[key] = std::move(layout);
}

const InputSystem::Layout* InputSystem::findLayout(std::string_view name) const {
    auto it = m_layouts.find(lowerCase(name));
    return it == m_layouts.end() ? nullptr : &it->second;
}

// The kind is taken from the base, so a new layout describes a device kind that already exists,
// and an unknown or empty base is refused.
bool InputSystem::registerLayout(std::string_view name, std::string_view basedOn,
                                 const std::map<std::string, std::string>& displayNames) {
    InputSystem& self = instance();
    std::string bracketed;
    bracketed.reserve(name.size() + 2);
    bracketed.push_back('<');
    bracketed.append(name);
    bracketed.push_back('>');
    // Parsing the name inside brackets applies the rules of binding paths, so a registered name
    // can be written in one.
    if (name.empty() || !parseInputControlPath(bracketed)) {
        Log::warning("Input layout name '" + std::string(name) + "' is not valid");
        return false;
    }
    if (self.findLayout(name)) {
        Log::warning("Input layout '" + std::string(name) + "' is already registered");
        return false;
    }
    const Layout* base = self.findLayout(basedOn);
    if (!base) {
        Log::warning("Input layout '" + std::string(name) + "' is based on unknown layout '" + std::string(basedOn) +
                     "'");
        return false;
    }
    self.addLayout(std::string(name), base->name, base->kind, displayNames);
    // Paths naming this layout could not resolve before and may do so now.
    self.invalidateResolution();
    return true;
}

bool InputSystem::hasLayout(std::string_view name) { return instance().findLayout(name) != nullptr; }

// A layout counts as based on itself. DualSenseGamepadHID leads to DualShockGamepad and then
// Gamepad, so it is based on both, but not the other way round. An unknown name on either side
// gives false.
bool InputSystem::isFirstLayoutBasedOnSecond(std::string_view first, std::string_view second) {
    const InputSystem& self = instance();
    const Layout* target = self.findLayout(second);
    if (!target) return false;
    // Bases are registered before what builds on them, so the chain ends.
    for (const Layout* l = self.findLayout(first); l; l = l->base.empty() ? nullptr : self.findLayout(l->base))
        if (l == target) return true;
    return false;
}

// Returns the spelling used at registration, "DualShockGamepad" for "dualshockgamepad", or an
// empty string for an unknown layout.
std::string InputSystem::canonicalLayout(std::string_view name) const {
    const Layout* l = findLayout(name);
    return l ? l->name : std::string();
}

bool InputSystem::layoutKind(std::string_view layout, InputDeviceKind* kind) const {
    const Layout* l = findLayout(layout);
    if (!l) return false;
    if (kind) *kind = l->kind;
    return true;
}

// The label nearest to the given layout wins. For "select", DualSenseGamepadHID gives "Create"
// itself, while DualShock4GamepadHID has no labels and takes "Share" from its base. With no label
// along the chain, or an unknown layout, the control's own name is used.
std::string InputSystem::controlDisplayName(std::string_view layout, const InputControlInfo& control) const {
    const std::string key = lowerCase(control.name);
    for (const Layout* l = findLayout(layout); l; l = l->base.empty() ? nullptr : findLayout(l->base)) {
        auto it = l->displayNames.find(key);
        if (it != l->displayNames.end()) return it->second;
    }
    return control.displayName;
}

// ---- paths ------------------------------------------------------------------

InputDevice* InputSystem::deviceOf(InputDeviceKind kind) {
    return const_cast<InputDevice*>(static_cast<const InputSystem*>(this)->deviceOf(kind));
}

const InputDevice* InputSystem::deviceOf(InputDeviceKind kind) const {
    switch (kind) {
    case InputDeviceKind::Keyboard: return &m_keyboard;
    case InputDeviceKind::Pointer: return &m_mouse;
    case InputDeviceKind::Gamepad: return &m_gamepad;
    case InputDeviceKind::Accelerometer: return &m_accelerometer;
    case InputDeviceKind::Touchscreen: return &m_touchscreen;
    }
    return nullptr;
}

InputDevice* InputSystem::resolve(std::string_view path, int* control) const {
    const std::optional<InputControlPath> parsed = parseInputControlPath(path);
    if (!parsed || parsed->control.empty()) return nullptr;
    const Layout* layout = findLayout(parsed->layout);
    if (!layout) return nullptr;
    const InputDevice* device = deviceOf(layout->kind);
    // The device's current model must build on the layout in the path. With DualSenseGamepadHID
    // announced, "<Gamepad>/buttonSouth" and "<DualShockGamepad>/buttonSouth" resolve, but
    // "<XInputController>/buttonSouth" does not. Connection plays no part, so bindings resolve
    // before a device appears.
    if (!device || !isFirstLayoutBasedOnSecond(device->layout(), layout->name)) return nullptr;
    const int index = device->findControl(parsed->control);
    if (index < 0) return nullptr;
    if (control) *control = index;
    return const_cast<InputDevice*>(device);
}

// Bit n of the mask stands for the device kind with value n, so Gamepad, the third kind, is 1 << 2
// = 4. A device stamped exactly at the given stamp counts as already seen.
bool InputSystem::changedSince(unsigned mask, uint64_t stamp) const {
    for (const InputDevice* device :
         {static_cast<const InputDevice*>(&m_keyboard), static_cast<const InputDevice*>(&m_mouse),
          static_cast<const InputDevice*>(&m_gamepad), static_cast<const InputDevice*>(&m_accelerometer),
          static_cast<const InputDevice*>(&m_touchscreen)})
        if ((mask & (1u << static_cast<unsigned>(device->kind()))) && device->changedAt() > stamp) return true;
    return false;
}

// Unlike resolve, this ignores the current model: a path for another gamepad model is valid even
// while it resolves to nothing.
bool InputSystem::isValidPath(std::string_view path) const {
    const std::optional<InputControlPath> parsed = parseInputControlPath(path);
    if (!parsed || parsed->control.empty()) return false;
    const Layout* layout = findLayout(parsed->layout);
    return layout && findInputControl(layout->kind, parsed->control) >= 0;
}

// ---- frame --------------------------------------------------------------------

void InputSystem::ensureFrameDriver() {
    // The runtime updates the input at the start of every tick, before the
    // physics steps and the frame, so no scene object is needed for it.
    if (m_hooked) return;
    // Registered once, since a second hook would update the input twice per tick. The hook tests
    // m_frameDriverEnabled on each run, so automatic updates can be switched without removing it.
    m_hooked = true;
    Runtime::addFrameStartHook([] {
        InputSystem& input = InputSystem::instance();
        if (input.m_frameDriverEnabled) input.update();
    });
}

void InputSystem::enqueue(InputDevice& device, int control, const Vec3& value) {
    m_queue.push_back({&device, control, value});
}

void InputSystem::dropQueued(const InputDevice& device) {
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [&](const StateChange& c) { return c.device == &device; }),
                  m_queue.end());
}

void InputSystem::update() {
    // Counted up first, so presses applied below carry the number that wasPressedThisFrame
    // compares with when handlers ask. The first update is 1, which keeps 0 free for "never".
    ++m_updateCount;
    std::vector<StateChange> changes;
    // Taking the queue away means that input injected by a handler waits for the next update, and
    // the loop below never runs over a growing vector.
    changes.swap(m_queue);

    // This frame's pointer motion replaces the last frame's (zero when none).
    std::vector<StateChange> frameChanges;
    static const int delta = m_mouse.findControl("delta");
    static const int scroll = m_mouse.findControl("scroll");
    const Vec3 newDelta(m_mouse.m_pendingDelta.x, m_mouse.m_pendingDelta.y, 0);
    const Vec3 newScroll(m_mouse.m_pendingScroll.x, m_mouse.m_pendingScroll.y, 0);
    // Queued only on a difference, so an idle mouse causes no evaluation. After a frame with delta
    // (3, 0), a frame without motion makes one change back to zero, and further idle frames make
    // none.
    if (m_mouse.rawValue(delta) != newDelta) frameChanges.push_back({&m_mouse, delta, newDelta});
    if (m_mouse.rawValue(scroll) != newScroll) frameChanges.push_back({&m_mouse, scroll, newScroll});
    m_mouse.m_pendingDelta = Vec2::zero();
    m_mouse.m_pendingScroll = Vec2::zero();
    // Done before actions run, so handlers see this frame's text and key presses. The clear drops
    // the last frame's text, which the swap left in the pending member.
    m_keyboard.m_typedText.swap(m_keyboard.m_pendingText);
    m_keyboard.m_pendingText.clear();
    m_keyboard.m_keyPresses.swap(m_keyboard.m_pendingPresses);
    m_keyboard.m_pendingPresses.clear();
    // Motion goes in front of the queued changes, so a handler reacting to a click already reads
    // this frame's delta.
    changes.insert(changes.begin(), frameChanges.begin(), frameChanges.end());

    m_touchscreen.latchFrame();

    // Actions enabled or rebound since the last update see the state as it is.
    evaluateActions();
    for (const StateChange& change : changes) {
        // A handler may have disconnected the device during this loop. dropQueued reaches only
        // m_queue, not the changes already taken out, so they are skipped here.
        if (!change.device->connected()) continue;
        apply(change);
    }
}

void InputSystem::apply(const StateChange& change) {
    // The value must be stored before the offer, which passes on just the device and the control.
    change.device->applyValue(change.control, change.value, m_updateCount);
    offerToRebinds(*change.device, change.control);
    evaluateActions();
}

void InputSystem::evaluateActions() {
    if (m_enabledActions.empty()) return;
    if (m_walking) {
        // Handlers may enable, disable or destroy actions: a nested walk keeps its own checked copy.
        const std::vector<Ref<InputAction>> snapshot(m_enabledActions.begin(), m_enabledActions.end());
        for (const Ref<InputAction>& ref : snapshot)
            if (InputAction* action = ref.get())
                if (action->enabled()) action->evaluate();
        return;
    }
    // The walk goes over the actions enabled when it began. Plain pointers
    // stay valid until the first change of the enabled list (an action
    // leaves the list before it can be destroyed); that change turns the
    // copy into checked references for the rest of the walk.
    m_walk.assign(m_enabledActions.begin(), m_enabledActions.end());
    m_walkRefs.clear();
    m_walking = true;
    // Both vectors have the same order and length, so index i stays right when guardWalk fills
    // m_walkRefs halfway through. The choice is therefore made anew on each step. A null reference
    // or a disabled action is passed over.
    for (size_t i = 0; i < m_walk.size(); ++i) {
        InputAction* action = m_walkRefs.empty() ? m_walk[i] : m_walkRefs[i].get();
        if (action && action->enabled()) action->evaluate();
    }
    m_walking = false;
    m_walk.clear();
    m_walkRefs.clear();
}

// Works on a copy holding strong references: a callback may add operations to m_rebinds, and an
// operation must outlive its own callback. running() is asked again before each offer because an
// earlier one may have stopped it.
void InputSystem::offerToRebinds(const InputDevice& device, int control) {
    if (m_rebinds.empty()) return;
    // Operations started by a callback wait for the next change.
    std::vector<std::shared_ptr<RebindingOperation>> running;
    for (const auto& weak : m_rebinds)
        if (auto op = weak.lock())
            if (op->running()) running.push_back(op);
    for (const auto& op : running)
        if (op->running()) op->offer(device, control);
    m_rebinds.erase(std::remove_if(m_rebinds.begin(), m_rebinds.end(),
                                   [](const std::weak_ptr<RebindingOperation>& weak) {
                                       auto op = weak.lock();
                                       return !op || !op->running();
                                   }),
                    m_rebinds.end());
}

// Adding an operation twice has no effect. Just a weak reference is kept, so whoever started the
// operation must hold on to it; once released, it drops out of the list.
void InputSystem::addRebind(const std::shared_ptr<RebindingOperation>& operation) {
    for (const auto& weak : m_rebinds)
        if (weak.lock() == operation) return;
    m_rebinds.push_back(operation);
}

// Must run before the enabled list changes, while the pointers in m_walk are still good. The first
// change in a walk makes the references and later ones find them present.
void InputSystem::guardWalk() {
    if (m_walking && m_walkRefs.empty() && !m_walk.empty()) m_walkRefs.assign(m_walk.begin(), m_walk.end());
}

// Keeps the list sorted by sequence, so evaluation order does not depend on the order of enabling:
// enabling 5 and then 2 still evaluates 2 first. An action already listed is left where it is.
void InputSystem::addEnabledAction(InputAction& action) {
    if (std::find(m_enabledActions.begin(), m_enabledActions.end(), &action) != m_enabledActions.end()) return;
    guardWalk();
    auto at = std::upper_bound(m_enabledActions.begin(), m_enabledActions.end(), &action,
                               [](const InputAction* a, const InputAction* b) { return a->sequence() < b->sequence(); });
    m_enabledActions.insert(at, &action);
}

void InputSystem::removeEnabledAction(InputAction& action) {
    // The references have to exist before the action leaves the list, as it may be destroyed
    // afterwards.
    guardWalk();
    m_enabledActions.erase(std::remove(m_enabledActions.begin(), m_enabledActions.end(), &action),
                           m_enabledActions.end());
}

// Puts devices, pending input and rebinding operations back to their starting state. Registered
// layouts, enabled actions, the update count and the frame hook stay.
void InputSystem::reset() {
    m_queue.clear();
    for (const auto& weak : m_rebinds)
        if (auto op = weak.lock()) op->m_running = false;
    m_rebinds.clear();
    m_keyboard.restoreDefaults();
    m_keyboard.m_pendingText.clear();
    m_keyboard.m_typedText.clear();
    m_keyboard.m_pendingPresses.clear();
    m_keyboard.m_keyPresses.clear();
    m_mouse.restoreDefaults();
    m_mouse.m_pendingDelta = Vec2::zero();
    m_mouse.m_pendingScroll = Vec2::zero();
    m_gamepad.restoreDefaults();
    m_accelerometer.restoreDefaults();
    m_touchscreen.restoreDefaults();
    m_touchscreen.clearTouches();
    m_keyboardCaptures = 0;
    // Device models are generic again, so paths to a specific model may no longer match.
    invalidateResolution();
}

} // namespace platform
