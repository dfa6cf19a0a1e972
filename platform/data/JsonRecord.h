#pragma once
// Plain structs ("records") to and from compact JSON text, members in
// declaration order. Declare a record once, at namespace scope in the
// record's own namespace:
//
//   struct CarDataEssential { std::string name; bool isPurchased = false; };
//   PLATFORM_JSON_RECORD(CarDataEssential, name, isPurchased)
//
//   std::string text = platform::json::toJson(car);     // {"name":"Car","isPurchased":true}
//   std::optional<CarDataEssential> back = platform::json::fromJson<CarDataEssential>(text);
//
// Member types: bool, integers, enums (written as their integer), float,
// double, std::string, std::vector, std::array and other records. A float is
// written as the shortest decimal that reads back to the same float (0.1f is
// 0.1). NaN and infinities have no JSON form: they are written as 0 with a
// warning.
//
// Reading starts from the record as it is (T{} for fromJson) and overwrites
// the members present in the text; unknown members are ignored; a member of
// the wrong type keeps its value with a warning naming it. A vector is
// replaced by the array in the text (elements start from their defaults); a
// std::array overwrites the elements the text has.
//
// Other member types (the math types, for instance) plug in like any
// nlohmann type: to_json(nlohmann::ordered_json&, const T&) and
// from_json(const nlohmann::ordered_json&, T&) found by argument-dependent
// lookup (or an nlohmann::adl_serializer specialisation). Such writers should
// store floats through platform::json::shortFloat to keep the text short. A
// plain struct with public members can simply be declared with
// PLATFORM_JSON_RECORD instead, which also gives it the warnings above.
//
// No function here throws; failures are logged and reported by the result.

#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::json {

using Json = nlohmann::ordered_json;

// The double that prints as the shortest decimal reading back to value.
// NaN and infinities pass through unchanged.
double shortFloat(float value);

namespace detail {

// Where a value sits inside the record, for log lines. Lives on the stack and
// is only formatted when something is logged.
struct Path {
    const Path* parent = nullptr;
    std::string_view member; // name of the member; empty for an array element and the root
    std::size_t index = 0;   // position of an array element
};

// Name of the record being read or written, for log lines.
struct Context {
    std::string_view record;
};

std::string describe(const Path& path);
void warn(const Context& context, const std::string& message) noexcept;
void warnMember(const Context& context, const Path& path, std::string_view problem) noexcept;
void warnWrongType(const Context& context, const Path& path, std::string_view expected, const Json& found) noexcept;
void warnFailure(const Context& context, std::string_view what) noexcept;

Json writeFloat(float value, const Context& context, const Path& path);
Json writeDouble(double value, const Context& context, const Path& path);
bool readFloat(const Json& in, float& value, const Context& context, const Path& path);
std::optional<Json> parseObject(std::string_view text, const Context& context);
std::string dump(const Json& json, bool pretty, const Context& context);

// Never defined: the record's own functions, found next to the record, are the only candidates.
void platformJsonVisit() = delete;
void platformJsonRecordName() = delete;

struct AnyMember {
    template <class Member>
    void operator()(const char*, Member&) const {}
};

template <class T>
concept Record = requires(T& record, const T& constRecord) {
    platformJsonVisit(record, AnyMember{});
    platformJsonVisit(constRecord, AnyMember{});
    { platformJsonRecordName(static_cast<const T*>(nullptr)) } -> std::convertible_to<const char*>;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class Allocator>
struct IsVector<std::vector<T, Allocator>> : std::true_type {};

template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
concept CustomWritable = requires(Json& json, const T& value) { nlohmann::adl_serializer<T>::to_json(json, value); };
template <class T>
concept CustomReadable = requires(const Json& json, T& value) { nlohmann::adl_serializer<T>::from_json(json, value); };

template <class T>
inline constexpr bool unsupported = false;

template <class T>
void writeValue(Json& out, const T& value, const Context& context, const Path& path) {
    if constexpr (std::is_same_v<T, bool>) {
        out = value;
    } else if constexpr (std::is_enum_v<T>) {
        out = static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_integral_v<T>) {
        out = value;
    } else if constexpr (std::is_same_v<T, float>) {
        out = writeFloat(value, context, path);
    } else if constexpr (std::is_floating_point_v<T>) {
        out = writeDouble(static_cast<double>(value), context, path);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = value;
    } else if constexpr (Record<T>) {
        out = Json::object();
        platformJsonVisit(value, [&](const char* name, const auto& member) {
            writeValue(out[name], member, context, Path{&path, name, 0});
        });
    } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
        out = Json::array();
        out.get_ref<Json::array_t&>().reserve(value.size());
        std::size_t index = 0;
        for (const auto& element : value) {
            out.push_back(Json());
            writeValue(out.back(), element, context, Path{&path, {}, index++});
        }
    } else if constexpr (CustomWritable<T>) {
        nlohmann::adl_serializer<T>::to_json(out, value);
    } else {
        static_assert(unsupported<T>, "member type has no JSON form: declare it with PLATFORM_JSON_RECORD "
                                      "or give it to_json/from_json for nlohmann::ordered_json");
    }
}

template <class I>
void readInteger(const Json& in, I& value, const Context& context, const Path& path) {
    if (in.is_number_unsigned()) {
        const auto number = in.get<std::uint64_t>();
        if (std::in_range<I>(number)) {
            value = static_cast<I>(number);
            return;
        }
    } else if (in.is_number_integer()) {
        const auto number = in.get<std::int64_t>();
        if (std::in_range<I>(number)) {
            value = static_cast<I>(number);
            return;
        }
    } else {
        warnWrongType(context, path, "an integer", in);
        return;
    }
    warnMember(context, path, "is out of range for its type; left unchanged");
}

template <class T>
void readValue(const Json& in, T& value, const Context& context, const Path& path) {
    if constexpr (std::is_same_v<T, bool>) {
        if (in.is_boolean()) {
            value = in.get<bool>();
        } else {
            warnWrongType(context, path, "a boolean", in);
        }
    } else if constexpr (std::is_enum_v<T>) {
        auto raw = static_cast<std::underlying_type_t<T>>(value);
        readInteger(in, raw, context, path);
        value = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
        readInteger(in, value, context, path);
    } else if constexpr (std::is_same_v<T, float>) {
        readFloat(in, value, context, path);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (in.is_number()) {
            value = static_cast<T>(in.get<double>());
        } else {
            warnWrongType(context, path, "a number", in);
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (in.is_string()) {
            value = in.get_ref<const std::string&>();
        } else {
            warnWrongType(context, path, "a string", in);
        }
    } else if constexpr (Record<T>) {
        if (!in.is_object()) {
            warnWrongType(context, path, "an object", in);
            return;
        }
        platformJsonVisit(value, [&](const char* name, auto& member) {
            const auto found = in.find(name);
            if (found != in.end()) readValue(*found, member, context, Path{&path, name, 0});
        });
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) {
            warnWrongType(context, path, "an array", in);
            return;
        }
        T elements;
        elements.reserve(in.size());
        for (std::size_t index = 0; index < in.size(); ++index) {
            typename T::value_type element{};
            readValue(in[index], element, context, Path{&path, {}, index});
            elements.push_back(std::move(element));
        }
        value = std::move(elements);
    } else if constexpr (IsStdArray<T>::value) {
        if (!in.is_array()) {
            warnWrongType(context, path, "an array", in);
            return;
        }
        for (std::size_t index = 0; index < in.size() && index < value.size(); ++index) {
            readValue(in[index], value[index], context, Path{&path, {}, index});
        }
        if (in.size() != value.size()) {
            warnMember(context, path,
                       "has " + std::to_string(in.size()) + " elements instead of " + std::to_string(value.size()));
        }
    } else if constexpr (CustomReadable<T>) {
        try {
            T parsed = value;
            nlohmann::adl_serializer<T>::from_json(in, parsed);
            value = std::move(parsed);
        } catch (const Json::exception& e) {
            warnMember(context, path, std::string("cannot be read (") + e.what() + "); left unchanged");
        }
    } else {
        static_assert(unsupported<T>, "member type has no JSON form: declare it with PLATFORM_JSON_RECORD "
                                      "or give it to_json/from_json for nlohmann::ordered_json");
    }
}

template <class T>
Context contextOf() {
    return Context{platformJsonRecordName(static_cast<const T*>(nullptr))};
}

} // namespace detail

// Compact JSON text of the record (indented when pretty). Empty on failure, with an error log.
template <class T>
std::string toJson(const T& record, bool pretty = false) {
    static_assert(detail::Record<T>, "declare the record with PLATFORM_JSON_RECORD");
    const detail::Context context = detail::contextOf<T>();
    try {
        Json json;
        detail::writeValue(json, record, context, detail::Path{});
        return detail::dump(json, pretty, context);
    } catch (...) {
        detail::warnFailure(context, "cannot be written");
        return {};
    }
}

// A new record (built-in defaults) with the members of text; nullopt with a
// warning when text is not a JSON object.
template <class T>
std::optional<T> fromJson(std::string_view text) {
    static_assert(detail::Record<T>, "declare the record with PLATFORM_JSON_RECORD");
    const detail::Context context = detail::contextOf<T>();
    try {
        const std::optional<Json> json = detail::parseObject(text, context);
        if (!json) return std::nullopt;
        T record{};
        detail::readValue(*json, record, context, detail::Path{});
        return record;
    } catch (...) {
        detail::warnFailure(context, "cannot be read");
        return std::nullopt;
    }
}

// Overwrites the members of record present in text. False, with record
// untouched and a warning, when text is not a JSON object.
template <class T>
bool fromJsonOverwrite(std::string_view text, T& record) {
    static_assert(detail::Record<T>, "declare the record with PLATFORM_JSON_RECORD");
    const detail::Context context = detail::contextOf<T>();
    try {
        const std::optional<Json> json = detail::parseObject(text, context);
        if (!json) return false;
        T updated = record; // all or nothing should anything fail half-way
        detail::readValue(*json, updated, context, detail::Path{});
        record = std::move(updated);
        return true;
    } catch (...) {
        detail::warnFailure(context, "cannot be read");
        return false;
    }
}

} // namespace platform::json

// Calls PLATFORM_JSON_DETAIL_MEMBER for each argument (up to 256), without the
// fixed-arity tables older preprocessor tricks need.
#define PLATFORM_JSON_DETAIL_PARENS ()
#define PLATFORM_JSON_DETAIL_EXPAND(...)                                                                          \
    PLATFORM_JSON_DETAIL_EXPAND3(                                                                                 \
        PLATFORM_JSON_DETAIL_EXPAND3(PLATFORM_JSON_DETAIL_EXPAND3(PLATFORM_JSON_DETAIL_EXPAND3(__VA_ARGS__))))
#define PLATFORM_JSON_DETAIL_EXPAND3(...)                                                                         \
    PLATFORM_JSON_DETAIL_EXPAND2(                                                                                 \
        PLATFORM_JSON_DETAIL_EXPAND2(PLATFORM_JSON_DETAIL_EXPAND2(PLATFORM_JSON_DETAIL_EXPAND2(__VA_ARGS__))))
#define PLATFORM_JSON_DETAIL_EXPAND2(...)                                                                         \
    PLATFORM_JSON_DETAIL_EXPAND1(                                                                                 \
        PLATFORM_JSON_DETAIL_EXPAND1(PLATFORM_JSON_DETAIL_EXPAND1(PLATFORM_JSON_DETAIL_EXPAND1(__VA_ARGS__))))
#define PLATFORM_JSON_DETAIL_EXPAND1(...) __VA_ARGS__
#define PLATFORM_JSON_DETAIL_FOR_EACH(...)                                                                        \
    __VA_OPT__(PLATFORM_JSON_DETAIL_EXPAND(PLATFORM_JSON_DETAIL_FOR_EACH_STEP(__VA_ARGS__)))
#define PLATFORM_JSON_DETAIL_FOR_EACH_STEP(member, ...)                                                           \
    visit(#member, record.member);                                                                                \
    __VA_OPT__(PLATFORM_JSON_DETAIL_FOR_EACH_AGAIN PLATFORM_JSON_DETAIL_PARENS(__VA_ARGS__))
#define PLATFORM_JSON_DETAIL_FOR_EACH_AGAIN() PLATFORM_JSON_DETAIL_FOR_EACH_STEP

// Declares the JSON members of Type, in the order given (declaration order).
// Use at namespace scope, in the namespace of Type.
#define PLATFORM_JSON_RECORD(Type, ...)                                                                           \
    inline constexpr const char* platformJsonRecordName(const Type*) { return #Type; }                           \
    template <class Visitor>                                                                                      \
    void platformJsonVisit(Type& record, Visitor&& visit) {                                                       \
        (void)record;                                                                                             \
        (void)visit;                                                                                              \
        PLATFORM_JSON_DETAIL_FOR_EACH(__VA_ARGS__)                                                                \
    }                                                                                                             \
    template <class Visitor>                                                                                      \
    void platformJsonVisit(const Type& record, Visitor&& visit) {                                                 \
        (void)record;                                                                                             \
        (void)visit;                                                                                              \
        PLATFORM_JSON_DETAIL_FOR_EACH(__VA_ARGS__)                                                                \
    }
