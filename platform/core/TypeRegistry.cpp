#include "platform/core/TypeRegistry.h"

#include "platform/core/Component.h"
#include "platform/data/Asset.h"

namespace platform {

namespace {
bool isReserved(const std::string& key) { return key == "type" || key == "$comment"; }
} // namespace

void LoadContext::error(const std::string& message) const { Log::error(file + ": " + path + ": " + message); }
void LoadContext::warning(const std::string& message) const { Log::warning(file + ": " + path + ": " + message); }

Object* LoadContext::resolvePath(const std::string& refPath) const {
    if (!root) return nullptr;
    if (refPath.empty() || refPath == ".") return root;
    return root->find(refPath);
}

void LoadContext::runDeferred() {
    std::vector<std::function<void()>> work;
    work.swap(deferred);
    for (auto& fn : work) fn();
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::add(TypeInfo info) {
    auto it = m_byName.find(info.name);
    if (it != m_byName.end()) {
        Log::error("Type '" + info.name + "' is registered twice");
        return *it->second;
    }
    m_types.push_back(std::make_unique<TypeInfo>(std::move(info)));
    TypeInfo* stored = m_types.back().get();
    m_byName[stored->name] = stored;
    m_byType[stored->type] = stored;
    return *stored;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::base(const TypeInfo& info) const {
    return info.baseName.empty() ? nullptr : find(info.baseName);
}

std::unique_ptr<Component> TypeRegistry::createComponent(std::string_view name) const {
    const TypeInfo* info = find(name);
    if (!info || !info->isComponent) {
        Log::error("Unknown component type '" + std::string(name) + "'");
        return nullptr;
    }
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
    for (const TypeInfo* t = info; t; t = reg.base(*t)) out.insert(out.begin(), t);
    return out;
}

const FieldInfo* findField(const std::vector<const TypeInfo*>& types, const std::string& name, const TypeInfo** owner) {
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
// Sets the fields named in json on an object of the registered type info,
// base types' fields included; cast turns the object into each owner type.
void loadFields(const TypeRegistry& reg, const TypeInfo* info, const char* typeName, const Json& json,
                LoadContext& ctx, const std::function<void*(const TypeInfo&)>& cast) {
    if (!info) {
        ctx.error(std::string("type '") + typeName + "' has no registered fields");
        return;
    }
    const auto types = chain(reg, info);
    const std::string base = ctx.path;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (isReserved(it.key())) continue;
        const TypeInfo* owner = nullptr;
        const FieldInfo* f = findField(types, it.key(), &owner);
        ctx.path = base.empty() ? it.key() : base + "." + it.key();
        if (!f) {
            ctx.error(std::string("unknown field '") + it.key() + "' of " + typeName);
            continue;
        }
        void* self = cast(*owner);
        if (!self) {
            ctx.error("field owner cast failed");
            continue;
        }
        f->load(self, it.value(), ctx);
    }
    ctx.path = base;
}
} // namespace

void TypeRegistry::loadComponentFields(Component& component, const Json& json, LoadContext& ctx) const {
    loadFields(*this, find(component.typeName()), component.typeName(), json, ctx, [&](const TypeInfo& owner) {
        return owner.castComponent ? owner.castComponent(&component) : nullptr;
    });
}

void TypeRegistry::loadAssetFields(Asset& asset, const Json& json, LoadContext& ctx) const {
    loadFields(*this, find(asset.typeName()), asset.typeName(), json, ctx, [&](const TypeInfo& owner) {
        return owner.castAsset ? owner.castAsset(&asset) : nullptr;
    });
}

void TypeRegistry::loadStructFields(std::type_index type, void* self, const Json& json, LoadContext& ctx) const {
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
        found->load(self, it.value(), ctx);
    }
    ctx.path = base;
}

namespace {
// Copies every registered field, base types first; cast turns an object of
// the registered kind into each owner type (null when it is not one).
template <class T>
bool copyFields(const TypeRegistry& reg, const T& source, T& copy, const CloneContext& ctx,
                void* (*cast)(const TypeInfo&, T&)) {
    const TypeInfo* info = reg.find(source.typeName());
    if (!info) return false;
    for (const TypeInfo* t : chain(reg, info)) {
        const void* s = cast(*t, const_cast<T&>(source));
        void* d = cast(*t, copy);
        if (!s || !d) continue;
        for (const FieldInfo& f : t->fields) f.copy(s, d, ctx);
    }
    return true;
}
} // namespace

bool TypeRegistry::copyComponentFields(const Component& source, Component& copy, const CloneContext& ctx) const {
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
    if (!info) return false;
    for (const FieldInfo& f : info->fields) f.copy(source, copy, ctx);
    return true;
}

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
        for (size_t i = 0; i < count; ++i) {
            if (!j[i].is_number()) {
                ctx.error("expected numbers");
                return false;
            }
            out[i] = j[i].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        static const char* names[] = {"x", "y", "z", "w"};
        for (size_t i = 0; i < count; ++i)
            if (j.contains(names[i]) && j[names[i]].is_number()) out[i] = j[names[i]].get<float>();
        return true;
    }
    ctx.error("expected an array of numbers");
    return false;
}

void FieldTraits<Color>::load(Color& v, const Json& j, LoadContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float f[4] = {v.r, v.g, v.b, 1.0f};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                ctx.error("expected numbers");
                return;
            }
            f[i] = j[i].get<float>();
        }
        v = Color(f[0], f[1], f[2], f[3]);
        return;
    }
    if (j.is_object()) {
        v.r = j.value("r", v.r);
        v.g = j.value("g", v.g);
        v.b = j.value("b", v.b);
        v.a = j.value("a", v.a);
        return;
    }
    ctx.error("expected a colour [r, g, b(, a)]");
}

void FieldTraits<Quat>::load(Quat& v, const Json& j, LoadContext& ctx) {
    if (j.is_array() && j.size() == 3) {
        float f[3];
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
    Curve c;
    for (const auto& k : j) {
        if (!k.is_array() || (k.size() != 2 && k.size() != 4)) {
            ctx.error("a curve key is [time, value] or [time, value, inTangent, outTangent]");
            return;
        }
        Curve::Key key;
        key.time = k[0].get<float>();
        key.value = k[1].get<float>();
        if (k.size() == 4) {
            key.inTangent = k[2].get<float>();
            key.outTangent = k[3].get<float>();
        }
        c.addKey(key);
    }
    v = c;
}

} // namespace platform
