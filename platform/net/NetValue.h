/*
 * Holds one of four types in a variant and reads or writes it through a single serialize(). The
 * variant's index serves as both the NetType and the wire's type byte, so the enum's numbers, the
 * order of the alternatives and the bound in serialize() have to change together.
 */
#pragma once
// A typed value of a remote call or of the state stream: int, float, bool or
// string. Receivers check the type they expect; a value never converts.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

enum class NetType : uint8_t { Int = 0, Float = 1, Bool = 2, String = 3 };
const char* toString(NetType type);

class NetValue {
public:
    NetValue() = default;
    NetValue(int32_t v) : m_value(v) {}
    NetValue(float v) : m_value(v) {}
    NetValue(bool v) : m_value(v) {}
    NetValue(std::string v) : m_value(std::move(v)) {}
    // Without this overload a string literal would turn into a bool, as pointer to bool is a
    // built-in conversion and ranks before std::string. v must not be null.
    NetValue(const char* v) : m_value(std::string(v)) {}

    NetType type() const { return static_cast<NetType>(m_value.index()); }
    bool is(NetType t) const { return type() == t; }

    // The value, or the fallback when the type differs.
    int32_t asInt(int32_t fallback = 0) const { return get<int32_t>(fallback); }
    float asFloat(float fallback = 0.0f) const { return get<float>(fallback); }
    bool asBool(bool fallback = false) const { return get<bool>(fallback); }
    const std::string& asString() const;

    // Types count too: Int 1 and Float 1.0 are not equal.
    bool operator==(const NetValue& other) const { return m_value == other.m_value; }

    // Wire form: one type byte, then the payload.
    template <class S>
    bool serialize(S& s, size_t maxStringLength);

private:
    template <class T>
    T get(T fallback) const {
        const T* v = std::get_if<T>(&m_value);
        return v ? *v : fallback;
    }
    std::variant<int32_t, float, bool, std::string> m_value{int32_t{0}};
};

using NetValues = std::vector<NetValue>;

} // namespace platform

#include "platform/net/Wire.h"

namespace platform {

template <class S>
bool NetValue::serialize(S& s, size_t maxStringLength) {
    // When writing, this is the held type; when reading, serializeInt replaces it and the switch
    // follows the sender's type.
    uint8_t type = static_cast<uint8_t>(m_value.index());
    if (!serializeInt(s, type, 0, 3)) return false;
    switch (static_cast<NetType>(type)) {
    case NetType::Int: {
        int32_t v = asInt();
        if (!serializeInt(s, v, INT32_MIN, INT32_MAX)) return false;
        // Assigned only when reading and only after the payload succeeded, so a failed read keeps
        // the old value.
        if constexpr (!S::kWriting) m_value = v;
        return true;
    }
    case NetType::Float: {
        float v = asFloat();
        if (!serializeFloat(s, v)) return false;
        if constexpr (!S::kWriting) m_value = v;
        return true;
    }
    case NetType::Bool: {
        bool v = asBool();
        if (!serializeBool(s, v)) return false;
        if constexpr (!S::kWriting) m_value = v;
        return true;
    }
    case NetType::String: {
        if constexpr (S::kWriting) {
            // std::get cannot throw here, because the type was taken from this same variant.
            return serializeString(s, std::get<std::string>(m_value), maxStringLength);
        } else {
            std::string v;
            if (!serializeString(s, v, maxStringLength)) return false;
            m_value = std::move(v);
            return true;
        }
    }
    }
    return false;
}

} // namespace platform
