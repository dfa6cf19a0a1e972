/*
 * Builds an asset's tree of maps, actions and bindings from plain data and turns the live tree
 * back into data. Loading enters through the registered "maps" property, whose setter setMapsData
 * checks and repairs the input before it constructs the maps. Lookups walk the same tree in order,
 * so the first match wins. Path overrides sit on the bindings at run time and are saved and
 * restored as JSON keyed by binding id, which is why setMapsData replaces repeated ids. Enabling,
 * disabling and override changes are announced through InputSystem::onActionChange.
 */
#include "platform/input/InputActionAsset.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"

#include <cctype>
#include <set>

namespace platform {

PLATFORM_REGISTER_ENUM(InputActionType, "Value", "Button");

PLATFORM_REGISTER_STRUCT(InputProcessor) {
    t.field("name", &InputProcessor::name)
        .field("factor", &InputProcessor::factor)
        .field("min", &InputProcessor::min)
        .field("max", &InputProcessor::max);
}

// overridePath is not among the registered fields. Overrides travel through
// saveBindingOverridesAsJson and loadBindingOverridesFromJson instead.
PLATFORM_REGISTER_STRUCT(InputBinding) {
    t.field("id", &InputBinding::id)
        .field("name", &InputBinding::name)
        .field("path", &InputBinding::path)
        .field("composite", &InputBinding::composite)
        .field("isPartOfComposite", &InputBinding::isPartOfComposite)
        .field("processors", &InputBinding::processors);
}

PLATFORM_REGISTER_STRUCT(InputActionData) {
    t.field("name", &InputActionData::name)
        .field("actionType", &InputActionData::actionType)
        .field("expectedControlType", &InputActionData::expectedControlType)
        .field("bindings", &InputActionData::bindings);
}

PLATFORM_REGISTER_STRUCT(InputActionMapData) {
    t.field("name", &InputActionMapData::name).field("actions", &InputActionMapData::actions);
}

// The property goes through a getter and a setter rather than a plain field, so data set through
// it passes the checks in setMapsData.
PLATFORM_REGISTER_ASSET(InputActionAsset, Asset) {
    t.property("maps", &InputActionAsset::mapsData, &InputActionAsset::setMapsData);
}

namespace {

// setMapsData erases processors whose name is not in this list, so a new processor has to be added
// here before data can use it.
bool isKnownProcessor(std::string_view name) {
    return equalsIgnoreCase(name, "invert") || equalsIgnoreCase(name, "scale") || equalsIgnoreCase(name, "deadzone");
}

// An unknown composite has no valid parts, so each of its parts draws a warning in setMapsData as
// well as the composite itself.
bool isPartName(std::string_view composite, std::string_view part) {
    if (equalsIgnoreCase(composite, "1DAxis")) return equalsIgnoreCase(part, "negative") || equalsIgnoreCase(part, "positive");
    if (equalsIgnoreCase(composite, "2DVector"))
        return equalsIgnoreCase(part, "up") || equalsIgnoreCase(part, "down") || equalsIgnoreCase(part, "left") ||
               equalsIgnoreCase(part, "right");
    return false;
}

// The result is a view into the caller's text and must not outlive it. The casts to unsigned char
// matter because std::isspace is undefined for negative char values.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

} // namespace

// ---- maps -------------------------------------------------------------------

InputActionMap::InputActionMap(InputActionAsset& asset, InputActionMapData data)
    : m_asset(asset), m_name(std::move(data.name)) {
    m_actions.reserve(data.actions.size());
    // The initialiser list has already set m_asset and m_name, so both are valid by the time the
    // actions receive *this.
    for (InputActionData& a : data.actions) m_actions.push_back(std::make_unique<InputAction>(*this, std::move(a)));
}

InputActionMap::~InputActionMap() = default;

// Gives the first match. setMapsData only warns about duplicate names, so a second action of the
// same name can be reached by index but not through here.
InputAction* InputActionMap::findAction(std::string_view name) const {
    for (const auto& a : m_actions)
        if (equalsIgnoreCase(a->name(), name)) return a.get();
    return nullptr;
}

bool InputActionMap::enabled() const {
    for (const auto& a : m_actions)
        if (a->enabled()) return true;
    return false;
}

// Raises one ActionMapEnabled for the whole map, and only if at least one action was off before.
// Calling it on a fully enabled map raises nothing.
void InputActionMap::enable() {
    bool changed = false;
    for (const auto& a : m_actions)
        if (!a->enabled()) {
            a->setEnabled(true, false);
            changed = true;
        }
    if (changed) InputSystem::onActionChange.raise(InputActionChangeEvent::of(InputActionChange::ActionMapEnabled, this));
}

void InputActionMap::disable() {
    bool changed = false;
    Ref<InputActionMap> self(this);
    for (size_t i = 0; i < m_actions.size() && self; ++i)
        if (m_actions[i]->enabled()) {
            m_actions[i]->setEnabled(false, false); // may cancel and run handlers
            changed = true;
        }
    // The handlers run above may have destroyed this map, so self is tested before the pointer
    // goes into the event.
    if (self && changed) InputSystem::onActionChange.raise(InputActionChangeEvent::of(InputActionChange::ActionMapDisabled, this));
}

// ---- asset ------------------------------------------------------------------

InputActionAsset::~InputActionAsset() { m_maps.clear(); }

InputActionMap* InputActionAsset::findActionMap(std::string_view name) const {
    for (const auto& m : m_maps)
        if (equalsIgnoreCase(m->name(), name)) return m.get();
    return nullptr;
}

// Splits at the first slash only: "Vehicle/Start/Stop Engine" looks for "Start/Stop Engine" in map
// "Vehicle". If the map or the action is not found there, the whole text is tried as an action
// name in each map. So "Start/Stop Engine" still resolves when no map is called "Start".
InputAction* InputActionAsset::findAction(std::string_view name) const {
    // Action names may hold a slash themselves ("Start/Stop Engine").
    if (const size_t slash = name.find('/'); slash != std::string_view::npos)
        if (const InputActionMap* map = findActionMap(name.substr(0, slash)))
            if (InputAction* a = map->findAction(name.substr(slash + 1))) return a;
    for (const auto& m : m_maps)
        if (InputAction* a = m->findAction(name)) return a;
    return nullptr;
}

// Either output pointer may be null if the caller does not need it. Without a match both outputs
// keep their old values, so test the result before using them.
bool InputActionAsset::findBinding(std::string_view bindingId, InputAction** action, int* bindingIndex) const {
    for (const auto& m : m_maps)
        for (size_t i = 0; i < m->actionCount(); ++i) {
            const int index = m->action(i).bindingIndexOf(bindingId);
            if (index < 0) continue;
            if (action) *action = &m->action(i);
            if (bindingIndex) *bindingIndex = index;
            return true;
        }
    return false;
}

bool InputActionAsset::enabled() const {
    for (const auto& m : m_maps)
        if (m->enabled()) return true;
    return false;
}

// There is no event for the asset as a whole; each map that changes raises its own.
void InputActionAsset::enable() {
    for (const auto& m : m_maps) m->enable();
}

void InputActionAsset::disable() {
    Ref<InputActionAsset> self(this);
    for (size_t i = 0; i < m_maps.size() && self; ++i) m_maps[i]->disable();
}

// ---- overrides ------------------------------------------------------------------

std::string InputActionAsset::saveBindingOverridesAsJson() const {
    // Bindings without an override are left out. With none at all the result still holds an empty
    // "bindings" list, and loading that text with removeExisting clears the current overrides,
    // whereas loading empty text leaves them alone.
    Json list = Json::array();
    for (const auto& m : m_maps)
        for (size_t i = 0; i < m->actionCount(); ++i) {
            const InputAction& a = m->action(i);
            for (const InputBinding& b : a.bindings()) {
                if (!b.hasOverride()) continue;
                Json entry = Json::object();
                // Written for the reader of the text: loading looks only at "id" and "path", so
                // renaming an action does not break saved overrides whose binding ids stay the
                // same.
                entry["action"] = a.fullName();
                entry["id"] = b.id;
                entry["path"] = b.overridePath;
                list.push_back(std::move(entry));
            }
        }
    Json doc = Json::object();
    doc["bindings"] = std::move(list);
    return doc.dump();
}

bool InputActionAsset::loadBindingOverridesFromJson(std::string_view json, bool removeExisting) {
    const std::string_view text = trimmed(json);
    // Text of nothing but whitespace also ends here, before removeExisting is looked at, so
    // existing overrides survive.
    if (text.empty()) return true;
    const std::string prefix = "Input actions '" + name() + "': binding overrides ";
    // The last argument turns exceptions off, so malformed text comes back as a discarded value to
    // test for.
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        Log::error(prefix + "are not valid JSON; nothing applied");
        return false;
    }
    // The order of the tests matters: doc is const, and operator[] on a const Json must not be
    // asked for a key that is absent.
    if (!doc.is_object() || !doc.contains("bindings") || !doc["bindings"].is_array()) {
        Log::error(prefix + "have no \"bindings\" list; nothing applied");
        return false;
    }
    // An override that passed the checks and waits to be applied. The action pointer stays good
    // because nothing rebuilds the maps between the check and the use.
    struct Pending {
        InputAction* action;
        int index;
        std::string path;
    };
    std::vector<Pending> pending;
    const InputSystem& input = InputSystem::instance();
    // This loop only checks and collects. Any bad entry returns before a binding is touched, which
    // keeps the load all or nothing; do not call setOverride in here.
    for (const Json& entry : doc["bindings"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || !entry.contains("path") ||
            !entry["path"].is_string()) {
            Log::error(prefix + "hold an entry without a text \"id\" and \"path\"; nothing applied");
            return false;
        }
        const std::string id = entry["id"].get<std::string>();
        const std::string path = entry["path"].get<std::string>();
        Pending p{nullptr, -1, path};
        if (!findBinding(id, &p.action, &p.index)) {
            Log::error(prefix + "name unknown binding id '" + id + "'; nothing applied");
            return false;
        }
        // A composite binding is a header whose parts carry the paths, so an override has to name
        // a part, such as the "negative" of a 1DAxis.
        if (p.action->bindings()[static_cast<size_t>(p.index)].isComposite()) {
            Log::error(prefix + "override composite binding '" + id + "'; nothing applied");
            return false;
        }
        if (!input.isValidPath(path)) {
            Log::error(prefix + "give binding '" + id + "' the path '" + path + "', which names no known control; nothing applied");
            return false;
        }
        pending.push_back(std::move(p));
    }
    // Old overrides go only after every entry has passed, so refused text cannot lose them. With
    // removeExisting false, overrides on bindings the text does not name stay in place.
    if (removeExisting)
        for (const auto& m : m_maps)
            for (size_t i = 0; i < m->actionCount(); ++i) {
                InputAction& a = m->action(i);
                for (size_t b = 0; b < a.bindings().size(); ++b)
                    if (a.bindings()[b].hasOverride()) a.setOverride(b, {});
            }
    // Applied in text order, so when two entries share an id the later one is set last.
    for (Pending& p : pending) p.action->setOverride(static_cast<size_t>(p.index), std::move(p.path));
    // Raised after the last setOverride, so handlers see the final state. It is raised even if the
    // list was empty, unlike in removeAllBindingOverrides, which stays quiet when nothing changed.
    InputSystem::onActionChange.raise(InputActionChangeEvent::of(InputActionChange::BoundControlsChanged, this));
    return true;
}

void InputActionAsset::removeAllBindingOverrides() {
    bool changed = false;
    for (const auto& m : m_maps)
        for (size_t i = 0; i < m->actionCount(); ++i) {
            InputAction& a = m->action(i);
            for (size_t b = 0; b < a.bindings().size(); ++b)
                if (a.bindings()[b].hasOverride()) {
                    a.setOverride(b, {});
                    changed = true;
                }
        }
    if (changed) InputSystem::onActionChange.raise(InputActionChangeEvent::of(InputActionChange::BoundControlsChanged, this));
}

// ---- data -----------------------------------------------------------------------

std::vector<InputActionMapData> InputActionAsset::mapsData() const {
    std::vector<InputActionMapData> out;
    out.reserve(m_maps.size());
    for (const auto& m : m_maps) {
        InputActionMapData map;
        map.name = m->name();
        for (size_t i = 0; i < m->actionCount(); ++i) {
            const InputAction& a = m->action(i);
            // The values are matched by position, so this order must follow the member order of
            // InputActionData. The bindings go over whole, which is how overridePath gets into the
            // result.
            map.actions.push_back({a.name(), a.type(), a.expectedControlType(), a.bindings()});
        }
        out.push_back(std::move(map));
    }
    return out;
}

// Destroys the old maps first, so any InputActionMap or InputAction pointer taken earlier is
// invalid afterwards. Maps and actions without a name and unknown processors are dropped, unknown
// control types are cleared and bad ids are replaced. Other problems are logged and the data is
// kept.
void InputActionAsset::setMapsData(std::vector<InputActionMapData> maps) {
    m_maps.clear();
    const std::string where = "Input actions '" + name() + "': ";
    const InputSystem& input = InputSystem::instance();
    // Ids are collected over the whole asset because findBinding searches all maps. Action names
    // are collected per map further down, so two maps may each have a "Throttle".
    std::set<std::string> ids;
    std::set<std::string> mapNames;
    for (InputActionMapData& map : maps) {
        if (map.name.empty()) {
            Log::warning(where + "an action map without a name is ignored");
            continue;
        }
        // Compared in lower case because findActionMap ignores case: "Vehicle" and "vehicle" count
        // as the same name. The second map is kept all the same, but findActionMap returns the
        // first.
        std::string lowerMap = map.name;
        for (char& c : lowerMap) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!mapNames.insert(lowerMap).second) Log::warning(where + "action map '" + map.name + "' exists twice");
        std::vector<InputActionData> actions;
        std::set<std::string> actionNames;
        for (InputActionData& action : map.actions) {
            const std::string full = map.name + "/" + action.name;
            if (action.name.empty()) {
                Log::warning(where + "an action without a name in '" + map.name + "' is ignored");
                continue;
            }
            std::string lowerAction = action.name;
            for (char& c : lowerAction) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!actionNames.insert(lowerAction).second) Log::warning(where + "action '" + full + "' exists twice");
            // An empty type counts as known. Clearing an unknown one therefore turns it into "no
            // expectation", which inputControlTypeMatches accepts for every control.
            if (!isKnownInputControlTypeName(action.expectedControlType)) {
                Log::warning(where + "action '" + full + "' expects unknown control type '" +
                             action.expectedControlType + "'");
                action.expectedControlType.clear();
            }
            // The composite that following parts belong to. It points into action.bindings, which
            // is safe to hold only while this loop neither adds nor removes bindings.
            const InputBinding* composite = nullptr;
            for (size_t i = 0; i < action.bindings.size(); ++i) {
                InputBinding& b = action.bindings[i];
                const std::string label = "binding " + std::to_string(i) + " of '" + full + "'";
                // The empty test comes first so that an empty id is never put into the set. The
                // second binding of "Vehicle/Throttle" without an id becomes "Vehicle/Throttle#1".
                // Such an id depends on the position, so reordering bindings makes saved overrides
                // point elsewhere.
                if (b.id.empty() || !ids.insert(b.id).second) {
                    const std::string generated = full + "#" + std::to_string(i);
                    Log::warning(where + label + (b.id.empty() ? " has no id" : " repeats id '" + b.id + "'") +
                                 "; using '" + generated + "'");
                    b.id = generated;
                    ids.insert(b.id);
                }
                // erase returns the element after the removed one, so the iterator is advanced by
                // hand only when a processor is kept.
                for (auto it = b.processors.begin(); it != b.processors.end();) {
                    if (isKnownProcessor(it->name)) {
                        ++it;
                        continue;
                    }
                    Log::warning(where + label + " has unknown processor '" + it->name + "'");
                    it = b.processors.erase(it);
                }
                // The path checks below are skipped because the parts hold the paths.
                if (b.isComposite()) {
                    composite = &b;
                    if (!equalsIgnoreCase(b.composite, "1DAxis") && !equalsIgnoreCase(b.composite, "2DVector"))
                        Log::warning(where + label + " is an unknown composite '" + b.composite + "'");
                    continue;
                }
                // Parts must directly follow their composite. After "AD" (1DAxis), "negative" and
                // "positive" pass and "up" draws a warning; a plain binding ends the group, so a
                // part after it has no composite.
                if (b.isPartOfComposite) {
                    if (!composite)
                        Log::warning(where + label + " is a composite part without a composite");
                    else if (!isPartName(composite->composite, b.name))
                        Log::warning(where + label + " is no part of a " + composite->composite + ": '" + b.name + "'");
                } else {
                    composite = nullptr;
                }
                // An unknown authored path is kept with a warning, while an unknown override is
                // dropped without one.
                if (!b.path.empty() && !input.isValidPath(b.path))
                    Log::warning(where + label + " names no known control: '" + b.path + "'");
                if (!b.overridePath.empty() && !input.isValidPath(b.overridePath)) b.overridePath.clear();
            }
            actions.push_back(std::move(action));
        }
        // Swaps in the filtered list, so the map is built from named actions only. A map that lost
        // all its actions is still created.
        map.actions = std::move(actions);
        m_maps.push_back(std::make_unique<InputActionMap>(*this, std::move(map)));
    }
}

} // namespace platform
