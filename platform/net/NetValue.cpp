/*
 * Names the value types for messages and gives read access to a string value without copying it.
 */
#include "platform/net/NetValue.h"

namespace platform {

const char* toString(NetType type) {
    switch (type) {
    case NetType::Int: return "int";
    case NetType::Float: return "float";
    case NetType::Bool: return "bool";
    case NetType::String: return "string";
    }
    return "?";
}

const std::string& NetValue::asString() const {
    // A static, so the reference returned for another type stays valid after the call.
    static const std::string empty;
    const std::string* v = std::get_if<std::string>(&m_value);
    return v ? *v : empty;
}

} // namespace platform
