/*
 * Finds JSON data files by name and turns them into assets and object templates, and clones object
 * trees into a scene. A request passes through the index of file names, then the cache of parsed
 * JSON, then the cache of built assets or templates; one shared state holds them all and is filled
 * on demand. Building a tree may load further templates, which are cloned into it. Both building
 * and cloning leave work for a second stage, run once the whole tree exists. Pointers returned by
 * the loaders belong to the caches and last until reset or setDataRoot empties them.
 */
#include "platform/data/Resources.h"

#include "platform/core/Component.h"
#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/Runtime.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace platform {
namespace {

// Everything the loaders share. The entries refer to files under root, so changing root without
// clearing them would mix two data directories.
struct ResourceState {
    std::string root;
    bool indexed = false;
    std::map<std::string, std::string> files; // resource name -> path
    std::map<std::string, std::unique_ptr<Json>> json;
    // Only the presence of a name counts. Loading the same missing or malformed file again returns
    // null without another search, parse or log line, until reset.
    std::map<std::string, bool> failed;
    std::map<std::string, std::unique_ptr<Asset>> assets;
    std::map<std::string, std::unique_ptr<Object>> templates;
    std::vector<std::string> loadingTemplates; // templates being built, outermost first
    std::set<std::string> brokenTemplates;     // part of a cycle: never loaded
};

// Deeper object trees are an authoring mistake (or hostile data), not a car.
constexpr int MAX_TREE_DEPTH = 64;
// Templates built inside templates, each a level of recursion.
constexpr size_t MAX_TEMPLATE_NESTING = 32;

// Constructed on the first call, so code that runs while globals are still being initialised can
// already use it.
ResourceState& state() {
    static ResourceState s;
    return s;
}

// The environment variable wins over the directory compiled in, and "data", relative to the
// working directory, is the last resort.
std::string defaultRoot() {
    if (const char* env = std::getenv("DRIVEGAME_DATA_DIR")) return env;
#ifdef GAME_DEFAULT_DATA_DIR
    return GAME_DEFAULT_DATA_DIR;
#else
    return "data";
#endif
}

void buildIndex() {
    ResourceState& s = state();
    if (s.indexed) return;
    // Set before anything can fail, so a missing directory is logged once and not on every lookup.
    // Files added later are not seen until reset.
    s.indexed = true;
    if (s.root.empty()) s.root = defaultRoot();
    std::error_code ec;
    if (!fs::is_directory(s.root, ec)) {
        Log::error("Data directory '" + s.root + "' does not exist");
        return;
    }
    std::vector<fs::path> paths;
    // An error while stepping ends the loop; the files collected up to then are still indexed.
    for (auto it = fs::recursive_directory_iterator(s.root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".json") paths.push_back(it->path());
    }
    // Directory iteration has no defined order. Sorting fixes which of two files with the same
    // name wins: of a/Car.json and b/Car.json, the one in a is used on every run.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
        // The key is the file name without folder and last extension, so cars/Sedan.json is found
        // as "Sedan". Names must therefore be unique across all subfolders.
        const std::string name = p.stem().string();
        if (s.files.count(name)) {
            Log::warning("Resource '" + name + "' exists twice; using " + s.files[name] + ", ignoring " + p.string());
            continue;
        }
        s.files[name] = p.string();
    }
}

} // namespace

// The layer table below reads its names through this area.
[[maybe_unused]] const bool kLayerNamesFromData = (Layers::setSettingsLoader(&Resources::loadJson), true);

void Resources::setDataRoot(const std::string& directory) {
    // Drops the index and caches of the old directory; the next lookup indexes the new one.
    // Pointers obtained earlier are invalid after this.
    reset();
    state().root = directory;
}

const std::string& Resources::dataRoot() {
    ResourceState& s = state();
    if (s.root.empty()) s.root = defaultRoot();
    return s.root;
}

std::optional<std::string> Resources::pathOf(const std::string& name) {
    buildIndex();
    auto it = state().files.find(name);
    if (it == state().files.end()) return std::nullopt;
    return it->second;
}

// Returns the cached document, parsing it on first use. An unknown name gives null without a log
// line, leaving it to the caller to judge whether that is an error; a file that does not parse is
// logged here.
const Json* Resources::loadJson(const std::string& name) {
    ResourceState& s = state();
    if (auto it = s.json.find(name); it != s.json.end()) return it->second.get();
    if (s.failed.count(name)) return nullptr;
    const std::optional<std::string> path = pathOf(name);
    if (!path) {
        s.failed[name] = true;
        return nullptr;
    }
    std::ifstream in(*path);
    std::stringstream text;
    text << in.rdbuf();
    // The flags turn off exceptions, so bad syntax yields a discarded value, and allow comments in
    // the data files. A file that cannot be opened gives empty text and ends up in the same
    // branch.
    Json parsed = Json::parse(text.str(), nullptr, false, true);
    if (parsed.is_discarded()) {
        Log::error("Data file " + *path + " is not valid JSON");
        s.failed[name] = true;
        return nullptr;
    }
    auto stored = std::make_unique<Json>(std::move(parsed));
    const Json* out = stored.get();
    s.json[name] = std::move(stored);
    return out;
}

namespace {
// The asset when it is of the expected type (or derives from it); a mismatch
// is an authoring mistake worth a line in the log.
Asset* ofExpectedType(Asset* asset, std::type_index expected) {
    if (!asset) return nullptr;
    // An expected type that is not registered, or has no castAsset, cannot be checked, and the
    // asset is passed on as it is.
    const TypeInfo* info = TypeRegistry::instance().find(expected);
    if (info && info->castAsset && !info->castAsset(asset)) {
        Log::error("Resource '" + asset->name() + "' is a " + asset->typeName() + ", not a " + info->name);
        return nullptr;
    }
    return asset;
}
} // namespace

Asset* Resources::loadAsset(const std::string& name, std::type_index expected) {
    ResourceState& s = state();
    // The cache is keyed by name alone, so the type is checked on every hit: two callers may ask
    // for one name with different types.
    if (auto it = s.assets.find(name); it != s.assets.end()) return ofExpectedType(it->second.get(), expected);
    const Json* json = loadJson(name);
    if (!json) return nullptr;
    if (!json->is_object() || !json->contains("type") || !(*json)["type"].is_string()) {
        Log::error("Data file " + pathOf(name).value_or(name) + " is not an asset (no \"type\")");
        return nullptr;
    }
    const std::string typeName = (*json)["type"].get<std::string>();
    std::unique_ptr<Asset> asset = TypeRegistry::instance().createAsset(typeName);
    if (!asset) return nullptr;
    asset->setName(name);
    Asset* raw = asset.get();
    // Stored before loading its fields so assets referring to each other terminate.
    s.assets[name] = std::move(asset);
    LoadContext ctx;
    ctx.file = pathOf(name).value_or(name);
    // A value of the wrong kind makes the JSON library throw. The asset stays in the cache with
    // the fields it had received by then, and loading goes on.
    try {
        TypeRegistry::instance().loadAssetFields(*raw, *json, ctx);
    } catch (const std::exception& e) {
        ctx.error(std::string("bad value: ") + e.what());
    }
    // Deferred steps come before onLoaded, so that onLoaded sees their results too.
    ctx.runDeferred();
    raw->onLoaded();
    // On a mismatch the caller gets null but the asset stays cached, so a later request with the
    // right type succeeds.
    return ofExpectedType(raw, expected);
}

namespace {

// Touches only what the description names. On a node cloned from a template, the other values
// remain those of the template.
void applyObjectFields(Object& object, const Json& d, LoadContext& ctx) {
    if (d.contains("name") && d["name"].is_string()) object.setName(d["name"].get<std::string>());
    if (d.contains("tag") && d["tag"].is_string()) object.setTag(d["tag"].get<std::string>());
    if (d.contains("layer")) {
        const Json& l = d["layer"];
        // A number is used as the layer directly, while a string is looked up by name. An unknown
        // name is reported and the object keeps its layer.
        if (l.is_number_integer()) {
            object.setLayer(l.get<int>());
        } else if (l.is_string()) {
            const int layer = Layers::nameToLayer(l.get<std::string>());
            if (layer < 0)
                ctx.error("unknown layer \"" + l.get<std::string>() + "\"");
            else
                object.setLayer(layer);
        }
    }
    if (d.contains("active") && d["active"].is_boolean()) object.setActiveSelfSilently(d["active"].get<bool>());
    if (d.contains("position")) {
        // Starts from the current value, so anything the load leaves alone stays as the template
        // or the new object had it.
        Vec3 p = object.localPosition();
        FieldTraits<Vec3>::load(p, d["position"], ctx);
        object.setLocalPosition(p);
    }
    if (d.contains("rotation")) {
        Quat q = object.localRotation();
        FieldTraits<Quat>::load(q, d["rotation"], ctx);
        object.setLocalRotation(q);
    }
    if (d.contains("scale")) {
        Vec3 sc = object.localScale();
        FieldTraits<Vec3>::load(sc, d["scale"], ctx);
        object.setLocalScale(sc);
    }
}

// Must list each key that applyObjectFields or buildNode reads, or using that key would be
// reported as unknown. "$comment" is accepted but not read, which leaves room for notes in the
// data.
const std::vector<std::string>& knownObjectKeys() {
    static const std::vector<std::string> keys = {"name",     "tag",   "layer",      "active",   "position",
                                                  "rotation", "scale", "components", "children", "template",
                                                  "$comment"};
    return keys;
}

// Builds one node and, by recursion, its children. The base is a clone of the named template or a
// new object; the description's own fields, components and children are then laid over it.
// Children are added to those of the template, not matched with them. Returns null for a node that
// is not a JSON object or lies too deep, and the parent then goes on without it.
std::unique_ptr<Object> buildNode(const Json& d, LoadContext& ctx) {
    if (!d.is_object()) {
        ctx.error("an object description must be a JSON object");
        return nullptr;
    }
    if (ctx.depth >= MAX_TREE_DEPTH) {
        ctx.error("the object tree is deeper than " + std::to_string(MAX_TREE_DEPTH) +
                  " levels; the deeper objects are not loaded");
        return nullptr;
    }
    // Restores the depth on every way out, exceptions included, so siblings are counted at the
    // same level and only real nesting adds up.
    struct DepthScope {
        int& depth;
        explicit DepthScope(int& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
    } depthScope(ctx.depth);
    std::unique_ptr<Object> object;
    if (d.contains("template")) {
        const std::string name = d["template"].is_string() ? d["template"].get<std::string>() : std::string();
        Object* proto = Resources::loadTemplate(name);
        if (!proto) {
            ctx.error("cannot load the template \"" + name + "\"");
            // A plain object takes the place of the missing template, so the node's own components
            // and children still load.
            object = std::make_unique<Object>(name);
        } else {
            object = cloneTree(*proto);
        }
    } else {
        object = std::make_unique<Object>("Object");
    }
    // The recursion shares ctx, so only the outermost node sets the root, and it does so before
    // any component field is loaded.
    if (!ctx.root) ctx.root = object.get();
    // An unknown key, such as a misspelt one, is reported but does not stop the node from loading.
    for (auto it = d.begin(); it != d.end(); ++it) {
        const auto& keys = knownObjectKeys();
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
            ctx.error("unknown key '" + it.key() + "' of an object");
    }
    // Comes before the components because the object's name, set here, is part of the paths used
    // in their error messages.
    applyObjectFields(*object, d, ctx);
    // Nested calls share ctx.path, so each part below starts again from this copy. For a node
    // named Car, it reads base + "/Car.components[0]" until the type is known, and base + "/Car"
    // while its children are built.
    const std::string base = ctx.path;
    // Each entry of the list owns one component: on a templated node the first entry of a type
    // overrides the template's first component of that type, the second its second one, and so on.
    std::vector<const Component*> claimed;
    if (d.contains("components")) {
        const Json& list = d["components"];
        if (!list.is_array()) ctx.error("\"components\" must be an array");
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            const Json& c = list[i];
            ctx.path = base + "/" + object->name() + ".components[" + std::to_string(i) + "]";
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                ctx.error("a component needs a \"type\"");
                continue;
            }
            const std::string type = c["type"].get<std::string>();
            const TypeInfo* info = TypeRegistry::instance().find(type);
            if (!info || !info->isComponent) {
                ctx.error("unknown component type '" + type + "'");
                continue;
            }
            // On a templated node an existing component of the type is overridden.
            Component* target = nullptr;
            // Without a template, two entries of one type simply make two components. With a
            // template holding one component of that type, the first entry overrides it; the
            // second finds it claimed and adds a new one.
            if (d.contains("template"))
                for (size_t k = 0; k < object->componentCount() && !target; ++k) {
                    Component* existing = object->componentAt(k);
                    if (std::string(existing->typeName()) == type &&
                        std::find(claimed.begin(), claimed.end(), existing) == claimed.end())
                        target = existing;
                }
            if (!target) {
                std::unique_ptr<Component> created = TypeRegistry::instance().createComponent(type);
                if (!created) continue;
                target = object->addComponent(std::move(created));
            }
            // New components are claimed as well, or the next entry of the same type would
            // overwrite this one instead of adding its own.
            claimed.push_back(target);
            ctx.path = base + "/" + object->name() + "." + type;
            // A bad value costs only the rest of this component's fields; the component stays and
            // the next entry is read.
            try {
                TypeRegistry::instance().loadComponentFields(*target, c, ctx);
            } catch (const std::exception& e) {
                ctx.error(std::string("bad value: ") + e.what());
            }
        }
    }
    ctx.path = base;
    if (d.contains("children")) {
        const Json& list = d["children"];
        if (!list.is_array()) ctx.error("\"children\" must be an array");
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            ctx.path = base + "/" + object->name();
            std::unique_ptr<Object> child = buildNode(list[i], ctx);
            if (child) object->adoptChild(std::move(child));
        }
    }
    ctx.path = base;
    return object;
}

} // namespace

// Each call has its own context, so a template built inside another tree starts with its own root
// and depth. The deferred steps wait until all nodes exist. The caller owns the result, which is
// not yet in any scene.
std::unique_ptr<Object> Resources::buildTree(const Json& description, const std::string& file) {
    LoadContext ctx;
    ctx.file = file;
    std::unique_ptr<Object> root = buildNode(description, ctx);
    if (root) ctx.root = root.get();
    ctx.runDeferred();
    return root;
}

// Returns the one shared instance of the template, which the cache owns. It is meant to be cloned:
// a change to it would show in each later copy.
Object* Resources::loadTemplate(const std::string& name) {
    ResourceState& s = state();
    if (auto it = s.templates.find(name); it != s.templates.end()) return it->second.get();
    if (s.brokenTemplates.count(name)) return nullptr;
    // Looks for the name among the templates still being built. With X using A, A using B and B
    // using A, the list is X, A, B when A is asked for again. The search stops at A, so A and B
    // are marked broken, while X, outside the cycle, still loads with a plain object in A's place.
    const auto loading = std::find(s.loadingTemplates.begin(), s.loadingTemplates.end(), name);
    if (loading != s.loadingTemplates.end()) {
        // A template reaching itself: none of the cycle's templates loads.
        std::string chain;
        for (auto it = loading; it != s.loadingTemplates.end(); ++it) {
            chain += *it + " -> ";
            s.brokenTemplates.insert(*it);
        }
        Log::error("Templates refer to each other in a cycle (" + chain + name + "); none of them is loaded");
        return nullptr;
    }
    // With 32 templates under construction, a further one is refused. It is not marked as broken,
    // so a request from a shallower place can still load it.
    if (s.loadingTemplates.size() >= MAX_TEMPLATE_NESTING) {
        Log::error("Template \"" + name + "\" is nested more than " + std::to_string(MAX_TEMPLATE_NESTING) +
                   " templates deep; not loaded");
        return nullptr;
    }
    const Json* json = loadJson(name);
    if (!json) return nullptr;
    if (!json->is_object() || !json->contains("object")) {
        Log::error("Data file " + pathOf(name).value_or(name) + " is not a template (no \"object\")");
        return nullptr;
    }
    s.loadingTemplates.push_back(name);
    std::unique_ptr<Object> root = buildTree((*json)["object"], pathOf(name).value_or(name));
    s.loadingTemplates.pop_back();
    if (s.brokenTemplates.count(name)) return nullptr;
    if (!root) return nullptr;
    Object* raw = root.get();
    s.templates[name] = std::move(root);
    return raw;
}

// Keeps root, so the same directory is indexed again on the next lookup. Must not run while a
// template is being built, since loadTemplate removes its own entry from loadingTemplates
// afterwards.
void Resources::reset() {
    ResourceState& s = state();
    s.indexed = false;
    s.files.clear();
    s.json.clear();
    s.failed.clear();
    s.assets.clear();
    s.templates.clear();
    s.loadingTemplates.clear();
    s.brokenTemplates.clear();
}

// ---- cloning ----------------------------------------------------------------

namespace {
// A component of the copy and its source. Its fields (whose references point anywhere in the
// tree) are copied once every object and component of the copy exists.
struct PendingComponent {
    // Both pointers are borrowed: the source and copied trees own the components and must outlive
    // the list.
    const Component* source;
    Component* copy;
};

// First pass of a clone: creates the objects and components, notes each source with its copy in
// ctx.map, and queues the components for the second pass. Components and children that are no
// longer alive are left out, so they get no entry in the map.
std::unique_ptr<Object> cloneStructure(const Object& src, CloneContext& ctx, std::vector<PendingComponent>& pending) {
    auto copy = std::make_unique<Object>(src.name());
    copy->setTag(src.tag());
    copy->setLayer(src.layer());
    copy->setActiveSelfSilently(src.activeSelf());
    copy->setLocalPosition(src.localPosition());
    copy->setLocalRotation(src.localRotation());
    copy->setLocalScale(src.localScale());
    ctx.map[&src] = copy.get();
    for (size_t i = 0; i < src.componentCount(); ++i) {
        const Component* c = src.componentAt(i);
        if (!c->isAlive()) continue;
        std::unique_ptr<Component> made = TypeRegistry::instance().createComponent(c->typeName());
        // A component that cannot be created is logged and skipped; the rest of the tree is still
        // copied.
        if (!made) {
            Log::error(std::string("Cannot copy component ") + c->displayText());
            continue;
        }
        // On its object before any field is set: property setters may ask for it. The copy is
        // detached, so adding runs no life-cycle step.
        Component* added = copy->addComponent(std::move(made));
        ctx.map[c] = added;
        pending.push_back({c, added});
    }
    for (size_t i = 0; i < src.childCount(); ++i) {
        const Object* child = src.child(i);
        if (!child->isAlive()) continue;
        copy->adoptChild(cloneStructure(*child, ctx, pending));
    }
    return copy;
}

} // namespace

// Fields are copied in a second pass because a component on the first child may refer to the
// second child, whose copy does not exist while the first is being made. By then ctx.map holds the
// whole copied tree. The result is detached and not activated.
std::unique_ptr<Object> cloneTree(const Object& source) {
    CloneContext ctx;
    std::vector<PendingComponent> pending;
    std::unique_ptr<Object> copy = cloneStructure(source, ctx, pending);
    for (const PendingComponent& p : pending) TypeRegistry::instance().copyComponentFields(*p.source, *p.copy, ctx);
    return copy;
}

Object* instantiate(const Object& source, Object* parent) {
    return instantiate(source, source.localPosition(), source.localRotation(), parent);
}

Object* instantiate(const Object& source, const Vec3& position, const Quat& rotation, Object* parent) {
    std::unique_ptr<Object> copy = cloneTree(source);
    // Taken before the move, as ownership passes to the parent or, without one, to the active
    // scene.
    Object* raw = copy.get();
    Runtime& rt = Runtime::current();
    if (parent) {
        parent->adoptChild(std::move(copy));
    } else {
        rt.activeScene().adoptRoot(std::move(copy));
    }
    raw->setPositionAndRotation(position, rotation);
    // Activation comes last, so whatever it runs finds the object attached and in its final place.
    rt.activateTree(*raw);
    return raw;
}

// The copy keeps the source's name but does not enter the cache: loadAsset still returns the
// original, and the caller owns the copy. Returns null when the type cannot be created.
std::unique_ptr<Asset> cloneAssetBase(const Asset& source) {
    std::unique_ptr<Asset> copy = TypeRegistry::instance().createAsset(source.typeName());
    if (!copy) return nullptr;
    copy->setName(source.name());
    CloneContext ctx;
    TypeRegistry::instance().copyAssetFields(source, *copy, ctx);
    return copy;
}

} // namespace platform

namespace platform {

// Gives the field the shared template itself, not a clone. The error goes through ctx in addition
// to what loadTemplate logs, so the message belongs to the file being loaded.
Object* loadTemplateForField(const std::string& name, LoadContext& ctx) {
    Object* proto = Resources::loadTemplate(name);
    if (!proto) ctx.error("unknown template \"" + name + "\"");
    return proto;
}

// Null covers both a missing asset and one of another type, hence the wording of the message.
Asset* loadAssetForField(const std::string& name, std::type_index type, LoadContext& ctx) {
    Asset* asset = Resources::loadAsset(name, type);
    if (!asset) ctx.error("no asset \"" + name + "\" of the field's type");
    return asset;
}

} // namespace platform
