#pragma once
// Input actions: a named value ("Throttle", "Change Camera") fed by bindings
// to device controls, grouped into action maps of an InputActionAsset.
//
// Bindings are a flat list per action. A composite binding ("1DAxis" with
// parts "negative"/"positive", "2DVector" with "up"/"down"/"left"/"right")
// is followed by its parts, each flagged isPartOfComposite. When several
// bindings are actuated, the one with the largest magnitude drives the action.
//
// Phases (handlers run inside InputSystem::update, in action order):
//   Value:  started + performed when the value leaves zero, performed on
//           every change, cancelled when it returns to zero.
//   Button: started when actuated, performed once at the press point (0.5),
//           cancelled on release (below 0.375). A control already held when
//           the action is enabled must be released first.
// Disabling an action that is started or performed cancels it.
//
//   action->performed.subscribe(this, [this](InputAction::CallbackContext& ctx) { ... });
//   action->performed.unsubscribe(this);

#include "platform/core/Event.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class InputActionAsset;
class InputActionMap;
class InputDevice;
class RebindingOperation;
enum class InputActionChange;

enum class InputActionType { Value, Button };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Cancelled };

// Value shaping on a binding, applied in list order.
struct InputProcessor {
    std::string name;     // "invert", "scale" or "deadzone"
    float factor = 1.0f;  // scale: multiplier
    float min = 0.125f;   // deadzone: magnitudes below read 0 (control units)
    float max = 0.925f;   // deadzone: magnitudes above read 1 (control units)
};

struct InputBinding {
    std::string id;       // stable identifier (overrides and rebinding rows address bindings by it)
    std::string name;     // part name inside a composite ("negative", "up", ...), else a free label
    std::string path;     // authored control path, "<Keyboard>/w"; empty on a composite
    std::string composite; // "1DAxis" or "2DVector" on a composite binding, else empty
    bool isPartOfComposite = false;
    std::vector<InputProcessor> processors;
    std::string overridePath; // run-time replacement of path; empty for none

    bool isComposite() const { return !composite.empty(); }
    bool hasOverride() const { return !overridePath.empty(); }
    const std::string& effectivePath() const { return overridePath.empty() ? path : overridePath; }
};

// Display-string options (bit flags).
enum class InputBindingDisplayOptions : unsigned {
    None = 0,
    IgnoreBindingOverrides = 1, // show the authored path
    DontOmitDevice = 2,         // append the device: "W [Keyboard]"
};
constexpr InputBindingDisplayOptions operator|(InputBindingDisplayOptions a, InputBindingDisplayOptions b) {
    return static_cast<InputBindingDisplayOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(InputBindingDisplayOptions set, InputBindingDisplayOptions option) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

// Authored form of an action (data).
struct InputActionData {
    std::string name;
    InputActionType actionType = InputActionType::Value;
    std::string expectedControlType; // "Axis", "Vector2", "Button" (empty: any)
    std::vector<InputBinding> bindings;
};

class InputAction final : public Trackable {
public:
    struct CallbackContext {
        InputAction* action = nullptr;
        InputActionPhase phase = InputActionPhase::Waiting;
        Vec3 value;            // the action's value at this phase
        int bindingIndex = -1; // binding that drives it, -1 when none

        float readFloat() const { return value.x; }
        Vec2 readVec2() const { return {value.x, value.y}; }
        Vec3 readVec3() const { return value; }
        bool readValueAsButton() const;
        bool started() const { return phase == InputActionPhase::Started; }
        bool performed() const { return phase == InputActionPhase::Performed; }
        bool cancelled() const { return phase == InputActionPhase::Cancelled; }
    };

    // Built by InputActionMap from data.
    InputAction(InputActionMap& map, InputActionData data);
    ~InputAction() override;

    const std::string& name() const { return m_name; }
    std::string fullName() const; // "Vehicle/Throttle"
    InputActionType type() const { return m_type; }
    const std::string& expectedControlType() const { return m_expectedControlType; }
    InputActionMap& actionMap() const { return m_map; }
    InputActionAsset& asset() const;

    bool enabled() const { return m_enabled; }
    void enable();
    void disable();
    InputActionPhase phase() const { return m_phase; }

    // Current value (zero while disabled): x of a 1D action, xy of a 2D one.
    float readFloat() const { return m_value.x; }
    Vec2 readVec2() const { return {m_value.x, m_value.y}; }
    Vec3 readVec3() const { return m_value; }
    // Actuated at or above the press point (with release hysteresis).
    bool isPressed() const { return m_pressed; }
    bool wasPressedThisFrame() const;
    bool wasReleasedThisFrame() const;
    bool wasPerformedThisFrame() const;

    Event<CallbackContext&> started;
    Event<CallbackContext&> performed;
    Event<CallbackContext&> cancelled;

    // ---- bindings -------------------------------------------------------------
    const std::vector<InputBinding>& bindings() const { return m_bindings; }
    // Index of the binding with this id, -1 when none.
    int bindingIndexOf(std::string_view bindingId) const;
    // Replaces a control binding's path; false (logged) for a bad index, a
    // composite or a path that names no known control.
    bool applyBindingOverride(int bindingIndex, std::string_view path);
    void removeBindingOverride(int bindingIndex);
    void removeAllBindingOverrides();

    // "W", "Right Trigger", "A/D" for a composite (its parts joined by "/").
    // deviceLayoutName: the layout of the device the control is on when one
    // is connected, else the layout the path names; controlPath: the path
    // after the layout ("rightTrigger"). Both empty for a composite.
    std::string getBindingDisplayString(int bindingIndex, std::string* deviceLayoutName = nullptr,
                                        std::string* controlPath = nullptr,
                                        InputBindingDisplayOptions options = InputBindingDisplayOptions::None) const;

    // Same as platform::performInteractiveRebinding(*this, bindingIndex).
    std::shared_ptr<RebindingOperation> performInteractiveRebinding(int bindingIndex = -1);

private:
    friend class InputSystem;
    friend class InputActionMap;
    friend class InputActionAsset;

    struct Resolved {
        uint64_t version = 0; // InputSystem::resolveVersion when resolved; 0: stale
        InputDevice* device = nullptr;
        int control = -1;
    };
    // A binding's names turned into ids once, when the action is built (the
    // names never change after; overrides replace only paths).
    enum class CompositeKind : uint8_t { None, Axis1D, Vector2D, Unknown };
    enum class PartSlot : uint8_t { Negative, Positive, Up, Down, Left, Right, None };
    enum class ProcessorKind : uint8_t { Invert, Scale, Deadzone, Unknown };
    struct ShapedProcessor {
        ProcessorKind kind;
        float factor, min, max; // as in InputProcessor
    };
    struct Shape {
        CompositeKind composite = CompositeKind::None;
        PartSlot part = PartSlot::None;
        uint32_t firstProcessor = 0; // into m_processors
        uint32_t processorCount = 0;
    };

    // notify: raise ActionEnabled/ActionDisabled (maps raise their own).
    void setEnabled(bool enabled, bool notify);
    // By the input system after every device change.
    void evaluate();
    Vec3 computeValue(int* bindingIndex);
    Vec3 controlBindingValue(size_t index);
    Vec3 compositeValue(size_t index);
    Vec3 applyProcessors(const Shape& shape, Vec3 v) const;
    void shapeBindings();
    // Raises one phase; false when a handler disabled or destroyed the action.
    bool raisePhase(Event<CallbackContext&>& event, InputActionPhase phase, InputActionChange change);
    void setOverride(size_t index, std::string path);
    void notifyBoundControlsChanged();
    uint64_t sequence() const { return m_sequence; }

    InputActionMap& m_map;
    std::string m_name;
    InputActionType m_type;
    std::string m_expectedControlType;
    std::vector<InputBinding> m_bindings;
    std::vector<Resolved> m_resolved; // parallel to m_bindings
    std::vector<Shape> m_shapes;      // parallel to m_bindings
    std::vector<ShapedProcessor> m_processors;
    uint64_t m_sequence;

    bool m_enabled = false;
    uint64_t m_generation = 0; // bumped on enable and disable; handlers that toggle it end the evaluation
    InputActionPhase m_phase = InputActionPhase::Disabled;
    Vec3 m_value;
    int m_valueBinding = -1;
    bool m_pressed = false;
    bool m_waitForRelease = false;   // held when enabled: ignored until let go
    bool m_restAfterRelease = false; // released above zero: no new start until rest or press
    uint64_t m_pressedAt = 0;   // update counts
    uint64_t m_releasedAt = 0;
    uint64_t m_performedAt = 0;
    // What the last evaluation saw: the device change stamp, the resolution
    // and the devices its bindings resolved to (bit 1 << kind). While none of
    // them moved, a new evaluation would read the same values and change
    // nothing. m_evaluatedAt 0: evaluate next time.
    uint64_t m_evaluatedAt = 0;
    uint64_t m_evaluatedResolve = 0;
    unsigned m_boundDevices = 0;
};

} // namespace platform
