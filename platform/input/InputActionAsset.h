#pragma once
// An asset of action maps, loaded by name:
//   Resources::load<InputActionAsset>("DrivingInputActions")
// from data/input/DrivingInputActions.json:
//   {"type": "InputActionAsset", "maps": [
//     {"name": "Vehicle", "actions": [
//       {"name": "Throttle", "actionType": "Value", "expectedControlType": "Axis", "bindings": [
//         {"id": "...", "path": "<Keyboard>/w"},
//         {"id": "...", "path": "<Gamepad>/leftStick/x", "processors": [{"name": "deadzone", "min": 0.1}]},
//         {"id": "...", "name": "AD", "composite": "1DAxis"},
//         {"id": "...", "name": "negative", "path": "<Keyboard>/a", "isPartOfComposite": true}, ...]}]}]}
//
// Lookups by name are case-insensitive and give nullptr, never an error,
// when nothing matches. Binding overrides are run-time state of the asset:
// saved and loaded as JSON text {"bindings": [{"action": "Vehicle/Throttle",
// "id": "<binding id>", "path": "<Keyboard>/t"}, ...]}.

#include "platform/data/Asset.h"
#include "platform/input/InputAction.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Authored form of a map (data).
struct InputActionMapData {
    std::string name;
    std::vector<InputActionData> actions;
};

class InputActionMap final : public Trackable {
public:
    InputActionMap(InputActionAsset& asset, InputActionMapData data);
    ~InputActionMap() override;

    const std::string& name() const { return m_name; }
    InputActionAsset& asset() const { return m_asset; }
    size_t actionCount() const { return m_actions.size(); }
    InputAction& action(size_t index) const { return *m_actions[index]; }
    InputAction* findAction(std::string_view name) const;

    // True while any of its actions is enabled.
    bool enabled() const;
    void enable();
    void disable();

private:
    InputActionAsset& m_asset;
    std::string m_name;
    std::vector<std::unique_ptr<InputAction>> m_actions;
};

class InputActionAsset final : public Asset {
    PLATFORM_ASSET(InputActionAsset)
public:
    InputActionAsset() = default;
    ~InputActionAsset() override;

    size_t mapCount() const { return m_maps.size(); }
    InputActionMap& map(size_t index) const { return *m_maps[index]; }
    InputActionMap* findActionMap(std::string_view name) const;
    // "Map/Action", or an action name searched in every map in order.
    InputAction* findAction(std::string_view name) const;
    // The action and index of the binding with this id; false when none.
    bool findBinding(std::string_view bindingId, InputAction** action, int* bindingIndex) const;

    // True while any of its actions is enabled.
    bool enabled() const;
    void enable();
    void disable();

    // ---- overrides ----------------------------------------------------------
    std::string saveBindingOverridesAsJson() const;
    // Applies the overrides of a saved text. Text that does not parse, has
    // the wrong shape, names a binding id this asset lacks or a path no
    // device knows is refused as a whole: logged, false, nothing changed.
    // Empty text has nothing to apply: true, nothing changed.
    bool loadBindingOverridesFromJson(std::string_view json, bool removeExisting = true);
    void removeAllBindingOverrides();

    // ---- data (the "maps" field) ---------------------------------------------
    // The maps as data, current overrides included.
    std::vector<InputActionMapData> mapsData() const;
    // Rebuilds the maps (actions of the old ones are disabled silently).
    void setMapsData(std::vector<InputActionMapData> maps);

private:
    std::vector<std::unique_ptr<InputActionMap>> m_maps;
};

} // namespace platform
