/*
 * Describes C++ types at run time so that generic code can load their fields from JSON and copy
 * them between objects. The macros at the end create static registrars, which add a TypeInfo to
 * the registry and let a TypeBuilder append one FieldInfo per member. Each FieldInfo holds two
 * closures that forward to FieldTraits, where the member's C++ type selects the conversion and
 * containers recurse into their elements. References given as tree paths are queued in the
 * LoadContext during a load and settled by runDeferred. In a clone, CloneContext redirects them to
 * the copied objects.
 */
#pragma once
// Per-type field registry: how data files set the fields of components,
// plain structs and assets, and how a live object tree is cloned with its
// inner references remapped into the copy.
//
// In a .cpp file:
//   PLATFORM_REGISTER_COMPONENT(VEKO_Engine, VEKO_Component) {
//       t.field("maximumTorqueAsNM", &VEKO_Engine::maximumTorqueAsNM);
//   }
//   PLATFORM_REGISTER_STRUCT(WheelFrictionCurve) { t.field("stiffness", &WheelFrictionCurve::stiffness); }
//   PLATFORM_REGISTER_ENUM(GearState, "Park", "InReverseGear", "Neutral", "InForwardGear");
//
// Data conventions for field values:
//   numbers, booleans, strings as JSON; enums as their number or name;
//   Vec2/Vec3/Vec4/Color as arrays; Quat as [x, y, z] Euler degrees or [x, y, z, w];
//   Curve as [[time, value], [time, value, inTangent, outTangent], ...];
//   Ref<Object> / Ref<SomeComponent> as a path inside the same tree
//   ("" is the tree's root, "Axles/FrontAxle" a descendant), or "@Name" for a
//   template loaded by name; asset pointers (T* with T an Asset) as "@Name".

#include "platform/base/Log.h"
#include "platform/base/Ref.h"
#include "platform/core/NumberRange.h"
#include "platform/math/Math.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {

using Json = nlohmann::ordered_json;

// Pointers and references are enough up to the end of the header, where Object.h is included for
// the template that calls into Object.
class Component;
class Object;
class Asset;

// State of one data read (a template, a scene or an asset file).
struct LoadContext {
    std::string file;      // data file, for messages
    std::string path;      // position inside the file, for messages
    Object* root = nullptr; // tree that reference paths start from
    // Each entry also holds the address of the Ref it will fill, so the object or container that
    // owns the Ref must not move or be destroyed before the queue runs.
    std::vector<std::function<void()>> deferred; // reference resolution after the tree exists
    std::vector<const void*> loaded; // components and assets whose fields this read has set
    int depth = 0;                   // nesting of the object being built

    void error(const std::string& message) const;
    void warning(const std::string& message) const;
    Object* resolvePath(const std::string& refPath) const;
    // Call this after root is set and the tree is complete; until then, Ref fields loaded from a
    // path keep their earlier value.
    void runDeferred();
};

// Source-to-copy map of one clone.
struct CloneContext {
    // Must hold all the cloned objects before fields are copied, or references between them would
    // still lead to the source tree.
    std::unordered_map<const Trackable*, Trackable*> map;
    template <class T>
    T* remap(T* source) const {
        // Null stays null, and a target inside the clone becomes its counterpart. A target outside
        // the map is returned unchanged, so the copy shares it with the source. The cast back to T
        // relies on each counterpart having the same type as its source.
        if (!source) return nullptr;
        auto it = map.find(static_cast<const Trackable*>(source));
        return it == map.end() ? source : static_cast<T*>(it->second);
    }
};

// One named field with its C++ type erased. The void pointers must address the class that declared
// the field, not merely some base or derived part of the object.
struct FieldInfo {
    std::string name;
    std::function<void(void* self, const Json& value, LoadContext& ctx)> load;
    std::function<void(const void* source, void* copy, const CloneContext& ctx)> copy;
};

// Description of one registered type. Components and assets fill in their own flag, factory and
// cast; a plain struct leaves all of these unset and is used through its type alone.
struct TypeInfo {
    std::string name;
    std::string baseName; // empty for a root type
    // std::type_index has no default constructor, so void serves as the initial value until a
    // registrar sets the real type.
    std::type_index type = typeid(void);
    bool isComponent = false;
    bool isAsset = false;
    std::function<std::unique_ptr<Component>()> createComponent; // null for abstract types
    std::function<std::unique_ptr<Asset>()> createAsset;
    // The result is the address of this type's part of the object, ready for the closures in
    // fields.
    std::function<void*(Component*)> castComponent; // to this type, null when not one
    std::function<void*(Asset*)> castAsset;
    // Holds only the fields declared for this type itself; inherited ones are reached through
    // baseName.
    std::vector<FieldInfo> fields;
};

struct EnumInfo {
    // Names must follow the enumerators from 0 without gaps, because the position is converted
    // directly to the value.
    std::vector<std::string> names; // index = value
};

// Owns the type descriptions and answers lookups by name or by C++ type. Lookups return null for
// an unknown key, and the pointers they return belong to the registry.
class TypeRegistry {
public:
    static TypeRegistry& instance();

    // The returned reference is to the stored entry, which registrars go on filling with fields
    // after this call.
    TypeInfo& add(TypeInfo info);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    const TypeInfo* base(const TypeInfo& info) const;

    // Logs and returns null when the name is unknown, belongs to another kind of type, or has no
    // factory.
    std::unique_ptr<Component> createComponent(std::string_view name) const;
    std::unique_ptr<Asset> createAsset(std::string_view name) const;

    // Sets the fields named in json (every key but the reserved ones) on a
    // component of a registered type; unknown fields are logged.
    void loadComponentFields(Component& component, const Json& json, LoadContext& ctx) const;
    // Sets an asset's fields by the same rules; a second call for the same asset with the same ctx
    // is logged and ignored.
    void loadAssetFields(Asset& asset, const Json& json, LoadContext& ctx) const;
    void loadStructFields(std::type_index type, void* self, const Json& json, LoadContext& ctx) const;
    // Copies every registered field (base types first).
    bool copyComponentFields(const Component& source, Component& copy, const CloneContext& ctx) const;
    // The copy functions return false when the type is not registered, in which case they have
    // changed nothing.
    bool copyAssetFields(const Asset& source, Asset& copy, const CloneContext& ctx) const;
    bool copyStructFields(std::type_index type, const void* source, void* copy, const CloneContext& ctx) const;

    void addEnum(std::type_index type, EnumInfo info);
    const EnumInfo* findEnum(std::type_index type) const;

private:
    // Owns the entries; the two maps below only point into it.
    std::vector<std::unique_ptr<TypeInfo>> m_types;
    std::unordered_map<std::string, TypeInfo*> m_byName;
    std::unordered_map<std::type_index, TypeInfo*> m_byType;
    std::unordered_map<std::type_index, EnumInfo> m_enums;
};

// ---- field traits -----------------------------------------------------------

Object* loadTemplateForField(const std::string& name, LoadContext& ctx);
// Takes the name without its leading "@". The caller casts the result to the requested asset type
// without checking it, so it must be of that type or null.
Asset* loadAssetForField(const std::string& name, std::type_index type, LoadContext& ctx);

// Conversion rules for one field type: load reads JSON into an existing value, copy transfers it
// during a clone. Enable exists so that specialisations can select whole families of types, such
// as all enumerations.
template <class T, class Enable = void>
struct FieldTraits {
    // Fallback: a registered plain struct.
    static void load(T& value, const Json& json, LoadContext& ctx) {
        if (!json.is_object()) {
            ctx.error("expected an object");
            return;
        }
        TypeRegistry::instance().loadStructFields(typeid(T), &value, json, ctx);
    }
    static void copy(const T& source, T& dest, const CloneContext& ctx) {
        // Plain assignment comes first and carries members that have no registered field. The
        // registered fields follow, so that references end up remapped; in the reverse order the
        // assignment would put the source's references back. Types that cannot be assigned get
        // their registered fields only.
        if constexpr (std::is_copy_assignable_v<T>) dest = source;
        TypeRegistry::instance().copyStructFields(typeid(T), &source, &dest, ctx);
    }
};

template <>
struct FieldTraits<bool> {
    static void load(bool& v, const Json& j, LoadContext& ctx) {
        // Numbers are accepted too: 0 is false and anything else, such as 0.5, is true.
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number())
            v = j.get<double>() != 0.0;
        else
            ctx.error("expected a boolean");
    }
    static void copy(const bool& s, bool& d, const CloneContext&) { d = s; }
};

namespace detail {
// Reads a JSON number into an arithmetic field: a value outside the field's
// range (or not a number) is logged and the field keeps what it held.
template <class T>
bool loadNumber(T& v, const Json& j, LoadContext& ctx) {
    // Stays empty for a value of the wrong kind as well as for one out of range, so v is written
    // in a single place below.
    std::optional<T> read;
    if constexpr (std::is_floating_point_v<T>) {
        if (j.is_number()) {
            // JSON numbers are read as double, so narrowing to float goes through a range check,
            // while wider types take the value directly.
            if constexpr (std::is_same_v<T, float>)
                read = numbers::toFloat(j.get<double>());
            else
                read = static_cast<T>(j.get<double>());
        }
    } else {
        // The unsigned test must come first, because the library also reports unsigned numbers as
        // integers. Read as signed, 18446744073709551615 would not fit in 64 bits and would lose
        // its value before the range check.
        if (j.is_number_unsigned())
            read = numbers::toInteger<T>(j.get<std::uint64_t>());
        else if (j.is_number_integer())
            read = numbers::toInteger<T>(j.get<std::int64_t>());
        else if (j.is_number_float())
            read = numbers::toInteger<T>(j.get<double>());
    }
    if (read) {
        v = *read;
        return true;
    }
    // Reached only after a failed read; the kind of JSON value tells a range problem from a wrong
    // type.
    if (j.is_number())
        ctx.error("the number " + j.dump() + " is out of range for the field; it keeps its value");
    else
        ctx.error("expected a number");
    return false;
}
} // namespace detail

// Character types are arithmetic too, so they load from numbers and not from one-letter strings.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void load(T& v, const Json& j, LoadContext& ctx) { detail::loadNumber(v, j, ctx); }
    static void copy(const T& s, T& d, const CloneContext&) { d = s; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void load(T& v, const Json& j, LoadContext& ctx) {
        // Null for an enumeration that was not registered. Such a type still loads from any
        // integer that fits its underlying type, but not from names.
        const EnumInfo* info = TypeRegistry::instance().findEnum(typeid(T));
        if (j.is_number_integer()) {
            using Raw = std::underlying_type_t<T>;
            // The number must first fit the underlying type, then lie within the names. With four
            // names, 3 is accepted while 4 and -1 are rejected. The std::cmp functions compare
            // correctly although the raw value may be signed and the size is not.
            const std::optional<Raw> raw = j.is_number_unsigned() ? numbers::toInteger<Raw>(j.get<std::uint64_t>())
                                                                  : numbers::toInteger<Raw>(j.get<std::int64_t>());
            // A registered enumeration takes only its named values 0..n-1.
            if (!raw || (info && (std::cmp_less(*raw, 0) || std::cmp_greater_equal(*raw, info->names.size())))) {
                ctx.error("the number " + j.dump() + " is not a value of the enumeration; it keeps its value");
                return;
            }
            v = static_cast<T>(*raw);
            return;
        }
        if (j.is_string() && info) {
            const std::string s = j.get<std::string>();
            // Names match exactly, including case. The index found becomes the value, so with
            // "Park", "InReverseGear", "Neutral" the text "Neutral" gives 2.
            for (size_t i = 0; i < info->names.size(); ++i)
                if (info->names[i] == s) {
                    v = static_cast<T>(i);
                    return;
                }
            ctx.error("unknown value \"" + s + "\"");
            return;
        }
        // Also reached by numbers written with a decimal point, such as 2.0, since JSON stores
        // those as floats, and by names of an unregistered enumeration.
        ctx.error("expected an enumeration value");
    }
    static void copy(const T& s, T& d, const CloneContext&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static void load(std::string& v, const Json& j, LoadContext& ctx) {
        if (j.is_string())
            v = j.get<std::string>();
        else
            ctx.error("expected a string");
    }
    static void copy(const std::string& s, std::string& d, const CloneContext&) { d = s; }
};

namespace detail {
// Reads up to four floats. An array must have exactly count elements and is applied as a whole; an
// object with x, y, z, w keys changes only the components it names.
bool loadFloats(const Json& j, float* out, size_t count, LoadContext& ctx);
}

template <>
struct FieldTraits<Vec2> {
    // Reads directly into v, treating x and y as two adjacent floats.
    static void load(Vec2& v, const Json& j, LoadContext& ctx) { detail::loadFloats(j, &v.x, 2, ctx); }
    static void copy(const Vec2& s, Vec2& d, const CloneContext&) { d = s; }
};
template <>
struct FieldTraits<Vec3> {
    static void load(Vec3& v, const Json& j, LoadContext& ctx) {
        // Starts from the current value because the object form may name only some components; the
        // others are then written back unchanged.
        float f[3] = {v.x, v.y, v.z};
        if (detail::loadFloats(j, f, 3, ctx)) v = Vec3(f[0], f[1], f[2]);
    }
    static void copy(const Vec3& s, Vec3& d, const CloneContext&) { d = s; }
};
template <>
struct FieldTraits<Vec4> {
    static void load(Vec4& v, const Json& j, LoadContext& ctx) {
        float f[4] = {v.x, v.y, v.z, v.w};
        if (detail::loadFloats(j, f, 4, ctx)) v = Vec4(f[0], f[1], f[2], f[3]);
    }
    static void copy(const Vec4& s, Vec4& d, const CloneContext&) { d = s; }
};
template <>
struct FieldTraits<Color> {
    static void load(Color& v, const Json& j, LoadContext& ctx);
    static void copy(const Color& s, Color& d, const CloneContext&) { d = s; }
};
template <>
struct FieldTraits<Quat> {
    static void load(Quat& v, const Json& j, LoadContext& ctx);
    static void copy(const Quat& s, Quat& d, const CloneContext&) { d = s; }
};
template <>
struct FieldTraits<Curve> {
    static void load(Curve& v, const Json& j, LoadContext& ctx);
    static void copy(const Curve& s, Curve& d, const CloneContext&) { d = s; }
};

template <class U>
struct FieldTraits<std::vector<U>> {
    static void load(std::vector<U>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.error("expected an array");
            return;
        }
        // Clearing first gives every element a default value, so nothing of the old contents
        // survives in elements that fail to load.
        v.clear();
        // The full size is set before any element loads. A Ref inside an element queues its own
        // address for later, and growing the vector step by step would move the elements and leave
        // that address dangling.
        v.resize(j.size());
        const std::string base = ctx.path;
        for (size_t i = 0; i < j.size(); ++i) {
            // For a field "gears", the third element reports as "gears[2]". A bad element is
            // logged but keeps its place, so later indices do not shift.
            ctx.path = base + "[" + std::to_string(i) + "]";
            FieldTraits<U>::load(v[i], j[i], ctx);
        }
        ctx.path = base;
    }
    static void copy(const std::vector<U>& s, std::vector<U>& d, const CloneContext& ctx) {
        d.resize(s.size());
        // Elements are copied one by one, so references inside them are remapped; assigning the
        // vector as a whole would keep pointing at the source.
        for (size_t i = 0; i < s.size(); ++i) FieldTraits<U>::copy(s[i], d[i], ctx);
    }
};
// This vector packs its elements into bits and cannot hand out a bool reference, so the general
// element-wise version would not compile for it.
template <>
struct FieldTraits<std::vector<bool>> {
    static void load(std::vector<bool>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.error("expected an array");
            return;
        }
        v.clear();
        // An element that is not a JSON boolean counts as false, numbers included.
        for (const auto& e : j) v.push_back(e.is_boolean() ? e.get<bool>() : false);
    }
    static void copy(const std::vector<bool>& s, std::vector<bool>& d, const CloneContext&) { d = s; }
};

template <class U, size_t N>
struct FieldTraits<std::array<U, N>> {
    static void load(std::array<U, N>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.error("expected an array");
            return;
        }
        const std::string base = ctx.path;
        // The shorter length decides: for an array of 4, a JSON list of 2 sets the first two and
        // leaves the rest as they were, and surplus entries are ignored.
        for (size_t i = 0; i < N && i < j.size(); ++i) {
            ctx.path = base + "[" + std::to_string(i) + "]";
            FieldTraits<U>::load(v[i], j[i], ctx);
        }
        ctx.path = base;
    }
    static void copy(const std::array<U, N>& s, std::array<U, N>& d, const CloneContext& ctx) {
        for (size_t i = 0; i < N; ++i) FieldTraits<U>::copy(s[i], d[i], ctx);
    }
};

// References to objects or components: a path in the tree, or "@Template".
template <class T>
struct FieldTraits<Ref<T>> {
    // Defined at the end of the header, where Object is a complete type.
    static void load(Ref<T>& v, const Json& j, LoadContext& ctx);
    static void copy(const Ref<T>& s, Ref<T>& d, const CloneContext& ctx) {
        // A reference into the cloned tree moves to the copy; one to an outside object stays as it
        // is.
        d = ctx.remap(s.get());
    }
};

// Asset pointers: "@Name". Assets are never released, so a plain pointer is safe.
template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static void load(T*& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        // The string test comes first because reading text from another kind of JSON value throws;
        // the empty test protects the access to the first character.
        if (!j.is_string() || j.get<std::string>().empty() || j.get<std::string>()[0] != '@') {
            ctx.error("expected an asset name \"@Name\"");
            return;
        }
        // "@Body" asks for "Body". v takes whatever comes back, null included, so its earlier
        // value is not kept.
        v = static_cast<T*>(loadAssetForField(j.get<std::string>().substr(1), typeid(T), ctx));
    }
    // Source and copy share the same asset; assets are not part of the remapped tree.
    static void copy(T* const& s, T*& d, const CloneContext&) { d = s; }
};

// ---- registration -----------------------------------------------------------

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    template <class F>
    TypeBuilder& field(const char* name, F T::*member) {
        FieldInfo f;
        f.name = name;
        // The closure holds only the member pointer and works for any T object. The cast from void
        // is unchecked, which is why the registry passes the address of the declaring type.
        f.load = [member](void* self, const Json& value, LoadContext& ctx) {
            FieldTraits<F>::load(static_cast<T*>(self)->*member, value, ctx);
        };
        f.copy = [member](const void* source, void* copy, const CloneContext& ctx) {
            FieldTraits<F>::copy(static_cast<const T*>(source)->*member, static_cast<T*>(copy)->*member, ctx);
        };
        m_info.fields.push_back(std::move(f));
        // Returning the builder lets several field calls be chained.
        return *this;
    }
    // A field read and written through accessors (properties with side effects).
    // The getter may return a const reference where the setter takes a value.
    template <class G, class S>
        requires std::is_same_v<std::decay_t<G>, std::decay_t<S>>
    TypeBuilder& property(const char* name, G (T::*getter)() const, void (T::*setter)(S)) {
        FieldInfo f;
        f.name = name;
        f.load = [getter, setter](void* self, const Json& value, LoadContext& ctx) {
            T* t = static_cast<T*>(self);
            // Loading starts from the getter's current value, so a partial or rejected JSON value
            // keeps the rest. The setter runs in either case, and its side effects with it.
            std::decay_t<G> v = (t->*getter)();
            FieldTraits<std::decay_t<G>>::load(v, value, ctx);
            (t->*setter)(std::move(v));
        };
        // The value passes from getter to setter as it is; the clone context is not consulted.
        f.copy = [getter, setter](const void* source, void* copy, const CloneContext&) {
            (static_cast<T*>(copy)->*setter)((static_cast<const T*>(source)->*getter)());
        };
        m_info.fields.push_back(std::move(f));
        return *this;
    }

private:
    TypeInfo& m_info;
};

template <class T, class Base>
struct ComponentRegistrar {
    ComponentRegistrar(const char* name, void (*fill)(TypeBuilder<T>&)) {
        TypeInfo info;
        info.name = name;
        // A root type names itself as Base and keeps an empty baseName, which ends the walk up the
        // chain.
        if constexpr (!std::is_same_v<T, Base>) info.baseName = Base::kTypeName;
        info.type = typeid(T);
        info.isComponent = true;
        // Types that are abstract or need constructor arguments get no factory. They can still
        // serve as a base and contribute fields.
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
        // The dynamic cast gives the address of the T part, or null when the object is not a T.
        info.castComponent = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
        // The description is stored before the fields are filled, because add takes it by move and
        // the builder must write to the registry's copy.
        TypeInfo& stored = TypeRegistry::instance().add(std::move(info));
        TypeBuilder<T> builder(stored);
        if (fill) fill(builder);
    }
};

// Works like ComponentRegistrar, with the asset flag, factory and cast in place of the component
// ones.
template <class T, class Base>
struct AssetRegistrar {
    AssetRegistrar(const char* name, void (*fill)(TypeBuilder<T>&)) {
        TypeInfo info;
        info.name = name;
        if constexpr (!std::is_same_v<T, Base>) info.baseName = Base::kTypeName;
        info.type = typeid(T);
        info.isAsset = true;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.createAsset = [] { return std::unique_ptr<Asset>(new T()); };
        info.castAsset = [](Asset* a) -> void* { return dynamic_cast<T*>(a); };
        TypeInfo& stored = TypeRegistry::instance().add(std::move(info));
        TypeBuilder<T> builder(stored);
        if (fill) fill(builder);
    }
};

// Sets neither flag nor factory, so the create functions reject the name; fields are reached
// through the C++ type alone.
template <class T>
struct StructRegistrar {
    StructRegistrar(const char* name, void (*fill)(TypeBuilder<T>&)) {
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        TypeInfo& stored = TypeRegistry::instance().add(std::move(info));
        TypeBuilder<T> builder(stored);
        if (fill) fill(builder);
    }
};

template <class T>
struct EnumRegistrar {
    explicit EnumRegistrar(std::vector<std::string> names) {
        TypeRegistry::instance().addEnum(typeid(T), EnumInfo{std::move(names)});
    }
};

} // namespace platform

// Two levels are needed because ## pastes its operands unexpanded. The outer macro expands its
// arguments first, so the joined name ends in the number and not in the text __COUNTER__.
#define PLATFORM_DETAIL_CAT2(a, b) a##b
#define PLATFORM_DETAIL_CAT(a, b) PLATFORM_DETAIL_CAT2(a, b)

// Declares the fill function, defines a static registrar that calls it at start-up, then opens the
// function's definition so that the braces after the macro become its body. id is expanded once,
// so with 7 both names end in 7. The class name is stored exactly as written in the macro, and it
// must equal the kTypeName that derived types use to find their base.
#define PLATFORM_DETAIL_REGISTER(Registrar, Class, id)                                                   \
    static void PLATFORM_DETAIL_CAT(platformFields_, id)(::platform::TypeBuilder<Class> & t);            \
    static const Registrar PLATFORM_DETAIL_CAT(platformRegistrar_, id){#Class,                            \
                                                                         &PLATFORM_DETAIL_CAT(platformFields_, id)}; \
    static void PLATFORM_DETAIL_CAT(platformFields_, id)([[maybe_unused]] ::platform::TypeBuilder<Class> & t)

// Registers a component class deriving from Base (Component for a root); the
// braces that follow fill its fields through `t`.
#define PLATFORM_REGISTER_COMPONENT(Class, Base) \
    PLATFORM_DETAIL_REGISTER(PLATFORM_DETAIL_ARGS(::platform::ComponentRegistrar<Class, Base>), Class, __COUNTER__)
#define PLATFORM_REGISTER_ASSET(Class, Base) \
    PLATFORM_DETAIL_REGISTER(PLATFORM_DETAIL_ARGS(::platform::AssetRegistrar<Class, Base>), Class, __COUNTER__)
#define PLATFORM_REGISTER_STRUCT(Class) \
    PLATFORM_DETAIL_REGISTER(::platform::StructRegistrar<Class>, Class, __COUNTER__)
// Keeps a template argument list together: the comma in ComponentRegistrar<Class, Base> would
// otherwise split it into two macro arguments.
#define PLATFORM_DETAIL_ARGS(...) __VA_ARGS__

// List the names in enumerator order, starting with the one whose value is 0.
#define PLATFORM_REGISTER_ENUM(Type, ...)                                                                   \
    static const ::platform::EnumRegistrar<Type> PLATFORM_DETAIL_CAT(platformEnum_, __COUNTER__) {         \
        std::vector<std::string> { __VA_ARGS__ }                                                             \
    }

#include "platform/core/Object.h"

namespace platform {
template <class T>
void FieldTraits<Ref<T>>::load(Ref<T>& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) {
        ctx.error("expected a reference path");
        return;
    }
    const std::string text = j.get<std::string>();
    if (!text.empty() && text[0] == '@') {
        // Templates lie outside the tree being read, so this lookup need not wait. When it fails,
        // v keeps its earlier value.
        Object* proto = loadTemplateForField(text.substr(1), ctx);
        if (!proto) return;
        if constexpr (std::is_same_v<T, Object>) {
            v = proto;
        } else {
            T* c = proto->getComponent<T>();
            if (!c) ctx.error("template '" + text.substr(1) + "' has no such component");
            // When the component is missing, the reference becomes null after the message.
            v = c;
        }
        return;
    }
    // Paths resolve once the whole tree exists.
    Ref<T>* slot = &v;
    // Copied now because ctx.path will have moved on by the time the queue runs.
    const std::string where = ctx.path;
    LoadContext* context = &ctx;
    // Until this runs, the Ref keeps its earlier value. slot and context are bare addresses, so
    // both must outlive the queue; the text and position are held as copies.
    ctx.deferred.push_back([slot, text, where, context] {
        Object* target = context->resolvePath(text);
        if (!target) {
            // Logs directly with the saved position, since the context's own error function would
            // report its current path. A missing object leaves the Ref unchanged, whereas a
            // missing component below sets it to null.
            Log::error(context->file + ": " + where + ": no object at path \"" + text + "\"");
            return;
        }
        if constexpr (std::is_same_v<T, Object>) {
            *slot = target;
        } else {
            T* c = target->getComponent<T>();
            if (!c) Log::error(context->file + ": " + where + ": object at \"" + text + "\" has no such component");
            *slot = c;
        }
    });
}
} // namespace platform
