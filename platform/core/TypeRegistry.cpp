/*
 * Turns JSON values into fields of live objects and copies fields between objects, driven by type
 * descriptions held in one shared registry. A load looks up the object's description, matches each
 * JSON key to a field and calls that field's stored load function, while LoadContext carries the
 * position for messages and a queue of references to settle later. A bad value is logged and
 * loading goes on with the next key. Reference paths resolve in runDeferred, so that call belongs
 * after the whole tree exists. Copying walks the same descriptions.
 */
#include "platform/core/TypeRegistry.h"

#include "platform/core/Component.h"
#include "platform/core/Asset.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {
// These keys may appear beside the fields in any object; both field loaders skip them instead of
// reporting an unknown field.
bool isReserved(const std::string& key) { return key == "type" || key == "$comment"; }
} // namespace

void LoadContext::error(const std::string& message) const { Log::error(file + ": " + path + ": " + message); }
void LoadContext::warning(const std::string& message) const { Log::warning(file + ": " + path + ": " + message); }

// An empty path and "." both mean the root itself; other text is handed to the root's own lookup.
// Without a root the result is null, which the deferred fix-ups report as a missing object.
Object* LoadContext::resolvePath(const std::string& refPath) const {
    if (!root) return nullptr;
    if (refPath.empty() || refPath == ".") return root;
    return root->find(refPath);
}

void LoadContext::runDeferred() {
    // The queue is swapped out before it runs, so a fix-up that queues another one cannot disturb
    // this loop. Such late entries wait in deferred for a further call.
    std::vector<std::function<void()>> work;
    work.swap(deferred);
    for (auto& fn : work) fn();
}

TypeRegistry& TypeRegistry::instance() {
    // Built on first use, so registrars that run during static initialisation can reach it
    // whatever order the source files are initialised in.
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::add(TypeInfo info) {
    auto it = m_byName.find(info.name);
    // The first registration of a name wins: the new description is dropped and the caller gets
    // the stored one.
    if (it != m_byName.end()) {
        Log::error("Type '" + info.name + "' is registered twice");
        return *it->second;
    }
    // Each entry has its own heap allocation, so the raw pointers in both maps and the returned
    // reference stay valid while m_types grows.
    m_types.push_back(std::make_unique<TypeInfo>(std::move(info)));
    TypeInfo* stored = m_types.back().get();
    m_byName[stored->name] = stored;
    m_byType[stored->type] = stored;
    return *stored;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    // The map is keyed by std::string, so the view is copied into one for the lookup.
    auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::base(const TypeInfo& info) const {
    // The base is looked up by name at the time of use, so a derived type may be registered before
    // its base. Null means a root type or a base name that is not registered.
    return info.baseName.empty() ? nullptr : find(info.baseName);
}

std::unique_ptr<Component> TypeRegistry::createComponent(std::string_view name) const {
    const TypeInfo* info = find(name);
    if (!info || !info->isComponent) {
        Log::error("Unknown component type '" + std::string(name) + "'");
        return nullptr;
    }
    // A known component without a factory gets its own message, since the name is right but the
    // type cannot be instantiated.
    if (!info->createComponent) {
        Log::error("Component type '" + std::string(name) + "' cannot be created (abstract)");
        return nullptr;
    }
    return info->createComponent();
}

std::unique_ptr<Asset> TypeRegistry::createAsset(std::string_view name) const {
    const TypeInfo* info = find(name);
    if (!info || !info->isAsset || !info->createAsset) {
        Log::error("Unknown asset type '" + std::string(name) + "'");
        return nullptr;
    }
    return info->createAsset();
}

namespace {
// Chain from the root type down to info.
std::vector<const TypeInfo*> chain(const TypeRegistry& reg, const TypeInfo* info) {
    std::vector<const TypeInfo*> out;
    // Inserting at the front reverses the walk: for C derived from B derived from A, the steps C,
    // B, A give [A, B, C].
    for (const TypeInfo* t = info; t; t = reg.base(*t)) out.insert(out.begin(), t);
    return out;
}

const FieldInfo* findField(const std::vector<const TypeInfo*>& types, const std::string& name, const TypeInfo** owner) {
    // Searches from the most derived type back to the root, so a derived field hides a base field
    // of the same name. owner is written only on a match.
    for (auto it = types.rbegin(); it != types.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields)
            if (f.name == name) {
                *owner = *it;
                return &f;
            }
    return nullptr;
}
} // namespace

namespace {
// One bad field is logged and skipped; the others still load.
void loadOneField(const FieldInfo& field, void* self, const Json& value, LoadContext& ctx) {
    try {
        field.load(self, value, ctx);
    } catch (const std::exception& e) {
        // A throw from a nested loader can leave ctx.path at the deeper position, which the
        // message then shows. The callers rebuild the path from their saved base afterwards.
        ctx.error(std::string("bad value: ") + e.what());
    }
}

// Each read sets an object's fields once: a second pass would replace containers whose element
// addresses the first pass's deferred reference fix-ups still hold.
bool claimForLoad(const void* target, const char* typeName, LoadContext& ctx) {
    // Objects are told apart by address, within this one context; a new context starts with an
    // empty list.
    if (std::find(ctx.loaded.begin(), ctx.loaded.end(), target) != ctx.loaded.end()) {
        ctx.error(std::string("the fields of this ") + typeName + " are already set by this file; ignored");
        return false;
    }
    ctx.loaded.push_back(target);
    return true;
}

// Sets the fields named in json on an object of the registered type info,
// base types' fields included; cast turns the object into each owner type.
void loadFields(const TypeRegistry& reg, const TypeInfo* info, const char* typeName, const Json& json,
                LoadContext& ctx, const std::function<void*(const TypeInfo&)>& cast) {
    if (!info) {
        ctx.error(std::string("type '") + typeName + "' has no registered fields");
        return;
    }
    // Built once for all keys, since the type of the object does not change during the loop.
    const auto types = chain(reg, info);
    const std::string base = ctx.path;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (isReserved(it.key())) continue;
        const TypeInfo* owner = nullptr;
        const FieldInfo* f = findField(types, it.key(), &owner);
        // Set before the field is checked, so the unknown-field message names the key too. With
        // base "engine" and key "mass" the path is "engine.mass"; with an empty base it is just
        // "mass".
        ctx.path = base.empty() ? it.key() : base + "." + it.key();
        if (!f) {
            ctx.error(std::string("unknown field '") + it.key() + "' of " + typeName);
            continue;
        }
        // The field's load function casts self straight to the type that declared it, so it needs
        // that type's own address, which can differ from the object's address under multiple
        // inheritance.
        void* self = cast(*owner);
        if (!self) {
            ctx.error("field owner cast failed");
            continue;
        }
        loadOneField(*f, self, it.value(), ctx);
    }
    ctx.path = base;
}
} // namespace

void TypeRegistry::loadComponentFields(Component& component, const Json& json, LoadContext& ctx) const {
    if (!claimForLoad(&component, component.typeName(), ctx)) return;
    // The lookup uses the object's run-time type name, so fields of the derived class load even
    // though the parameter is a Component reference.
    loadFields(*this, find(component.typeName()), component.typeName(), json, ctx, [&](const TypeInfo& owner) {
        return owner.castComponent ? owner.castComponent(&component) : nullptr;
    });
}

void TypeRegistry::loadAssetFields(Asset& asset, const Json& json, LoadContext& ctx) const {
    if (!claimForLoad(&asset, asset.typeName(), ctx)) return;
    loadFields(*this, find(asset.typeName()), asset.typeName(), json, ctx, [&](const TypeInfo& owner) {
        return owner.castAsset ? owner.castAsset(&asset) : nullptr;
    });
}

void TypeRegistry::loadStructFields(std::type_index type, void* self, const Json& json, LoadContext& ctx) const {
    // Structs are found by C++ type and have no base chain or cast: self must already point to an
    // object of exactly that type. They are not claimed in ctx.loaded either.
    const TypeInfo* info = find(type);
    if (!info) {
        ctx.error(std::string("record type ") + type.name() + " is not registered");
        return;
    }
    const std::string base = ctx.path;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (isReserved(it.key())) continue;
        ctx.path = base + "." + it.key();
        const FieldInfo* found = nullptr;
        for (const FieldInfo& f : info->fields)
            if (f.name == it.key()) found = &f;
        if (!found) {
            ctx.error("unknown field '" + it.key() + "' of " + info->name);
            continue;
        }
        loadOneField(*found, self, it.value(), ctx);
    }
    ctx.path = base;
}

namespace {
// Copies every registered field, base types first; cast turns an object of
// the registered kind into each owner type (null when it is not one).
template <class T>
bool copyFields(const TypeRegistry& reg, const T& source, T& copy, const CloneContext& ctx,
                void* (*cast)(const TypeInfo&, T&)) {
    // The description comes from the source, and false tells the caller that nothing was copied
    // because the type is not registered.
    const TypeInfo* info = reg.find(source.typeName());
    if (!info) return false;
    for (const TypeInfo* t : chain(reg, info)) {
        // The cast functions take a mutable object, hence the const_cast; the result is held as
        // const again and only read.
        const void* s = cast(*t, const_cast<T&>(source));
        void* d = cast(*t, copy);
        // Where either object lacks this part of the chain, its fields are left out and the
        // remaining types still copy.
        if (!s || !d) continue;
        for (const FieldInfo& f : t->fields) f.copy(s, d, ctx);
    }
    return true;
}
} // namespace

bool TypeRegistry::copyComponentFields(const Component& source, Component& copy, const CloneContext& ctx) const {
    // T is given explicitly so that the captureless lambda can convert to the plain function
    // pointer copyFields expects.
    return copyFields<Component>(*this, source, copy, ctx, [](const TypeInfo& t, Component& c) -> void* {
        return t.castComponent ? t.castComponent(&c) : nullptr;
    });
}

bool TypeRegistry::copyAssetFields(const Asset& source, Asset& copy, const CloneContext& ctx) const {
    return copyFields<Asset>(*this, source, copy, ctx,
                             [](const TypeInfo& t, Asset& a) -> void* { return t.castAsset ? t.castAsset(&a) : nullptr; });
}

bool TypeRegistry::copyStructFields(std::type_index type, const void* source, void* copy, const CloneContext& ctx) const {
    const TypeInfo* info = find(type);
    // A struct that is not registered has no fields to walk. FieldTraits ignores this result
    // because it has already assigned the value as a whole where it can.
    if (!info) return false;
    for (const FieldInfo& f : info->fields) f.copy(source, copy, ctx);
    return true;
}

// Registering the same enumeration again replaces its earlier names.
void TypeRegistry::addEnum(std::type_index type, EnumInfo info) { m_enums[type] = std::move(info); }

const EnumInfo* TypeRegistry::findEnum(std::type_index type) const {
    auto it = m_enums.find(type);
    return it == m_enums.end() ? nullptr : &it->second;
}

// ---- value traits -------------------------------------------------------

bool detail::loadFloats(const Json& j, float* out, size_t count, LoadContext& ctx) {
    if (j.is_array()) {
        if (j.size() != count) {
            ctx.error("expected " + std::to_string(count) + " numbers");
            return false;
        }
        // Numbers gather here first, so one bad element leaves out untouched: [1, "a", 3] changes
        // nothing. The buffer limits count to 4.
        float read[4] = {};
        for (size_t i = 0; i < count; ++i) {
            read[i] = out[i];
            if (!loadNumber(read[i], j[i], ctx)) return false;
        }
        std::copy(read, read + count, out);
        return true;
    }
    // The object form is partial: {"y": 2} on (1, 5, 3) gives (1, 2, 3). A bad component is logged
    // and keeps its value, and the result is still true, so out must hold meaningful values
    // beforehand.
    if (j.is_object()) {
        static const char* names[] = {"x", "y", "z", "w"};
        const std::string base = ctx.path;
        for (size_t i = 0; i < count; ++i) {
            const auto found = j.find(names[i]);
            if (found == j.end()) continue;
            ctx.path = base + "." + names[i];
            loadNumber(out[i], *found, ctx);
        }
        ctx.path = base;
        return true;
    }
    ctx.error("expected an array of numbers");
    return false;
}

void FieldTraits<Color>::load(Color& v, const Json& j, LoadContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Three numbers mean an opaque colour: alpha becomes 1 whatever v held before. v is
        // assigned only after every element has been read.
        float f[4] = {v.r, v.g, v.b, 1.0f};
        for (size_t i = 0; i < j.size(); ++i)
            if (!detail::loadNumber(f[i], j[i], ctx)) return;
        v = Color(f[0], f[1], f[2], f[3]);
        return;
    }
    if (j.is_object()) {
        // A bad channel is logged and keeps its value; the other channels still load.
        const std::string base = ctx.path;
        // The first pair fixes the element type for the rest of the list. The channels are
        // pointers, so each good number is written directly into v.
        for (auto [name, channel] : {std::pair{"r", &v.r}, {"g", &v.g}, {"b", &v.b}, {"a", &v.a}}) {
            const auto found = j.find(name);
            if (found == j.end()) continue;
            ctx.path = base + "." + name;
            detail::loadNumber(*channel, *found, ctx);
        }
        ctx.path = base;
        return;
    }
    ctx.error("expected a colour [r, g, b(, a)]");
}

void FieldTraits<Quat>::load(Quat& v, const Json& j, LoadContext& ctx) {
    if (j.is_array() && j.size() == 3) {
        float f[3];
        // The size was checked above, so success means that all the elements of f were filled.
        if (detail::loadFloats(j, f, 3, ctx)) v = Quat::euler(f[0], f[1], f[2]);
        return;
    }
    if (j.is_array() && j.size() == 4) {
        float f[4];
        if (detail::loadFloats(j, f, 4, ctx)) {
            Quat q;
            q.x = f[0];
            q.y = f[1];
            q.z = f[2];
            q.w = f[3];
            // Normalising lets a file hold rounded components and still give a unit rotation.
            v = q.normalized();
        }
        return;
    }
    ctx.error("expected a rotation [x, y, z] in degrees or [x, y, z, w]");
}

void FieldTraits<Curve>::load(Curve& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) {
        ctx.error("expected an array of keys");
        return;
    }
    // A bad key is logged and skipped; the other keys still make the curve.
    Curve c;
    const std::string base = ctx.path;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& k = j[i];
        ctx.path = base + "[" + std::to_string(i) + "]";
        if (!k.is_array() || (k.size() != 2 && k.size() != 4)) {
            ctx.error("a curve key is [time, value] or [time, value, inTangent, outTangent]; key skipped");
            continue;
        }
        Curve::Key key;
        // The order matches the JSON layout. A two-number key fills time and value and leaves both
        // tangents as Curve::Key initialises them.
        float* parts[] = {&key.time, &key.value, &key.inTangent, &key.outTangent};
        bool good = true;
        for (size_t p = 0; p < k.size() && good; ++p) good = detail::loadNumber(*parts[p], k[p], ctx);
        if (good) c.addKey(key);
    }
    ctx.path = base;
    v = c;
}

} // namespace platform
