#include "platform/data/JsonRecord.h"

#include "platform/base/Log.h"
#include "platform/core/NumberRange.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace platform::json {

namespace {

// The double of text, when it rounds to exactly value as a float.
std::optional<double> asDoubleFor(const char* first, const char* last, float value) {
    double number = 0.0;
    const std::from_chars_result parsed = std::from_chars(first, last, number);
    if (parsed.ec != std::errc() ||
        std::bit_cast<std::uint32_t>(static_cast<float>(number)) != std::bit_cast<std::uint32_t>(value)) {
        return std::nullopt;
    }
    return number;
}

} // namespace

double shortFloat(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char digits[32];
    // Scientific form gives the shortest digits (plain form may print every digit of a large
    // integral float).
    std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::scientific);
    if (std::optional<double> number = asDoubleFor(digits, written.ptr, value)) return *number;
    // Read as a double and then rounded to float, those digits can land on the other side of a
    // halfway point (7.038531e-26f does): take more digits, or the exact value.
    for (int precision = 7; precision <= 8; ++precision) {
        written = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::scientific, precision);
        if (std::optional<double> number = asDoubleFor(digits, written.ptr, value)) return *number;
    }
    return static_cast<double>(value);
}

namespace detail {
namespace {

// What a JSON value is, for "should be X, found Y" lines.
std::string_view kindOf(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a floating-point number";
    default: return "an unknown value";
    }
}

std::string prefix(const Context& context) { return "JSON record " + std::string(context.record) + ": "; }

// Writes JSON text like nlohmann's dump, except that a fractional number is
// the shortest decimal that reads back to the same double (nlohmann's own
// printer is not always shortest, which would undo shortFloat).
struct TextWriter {
    bool pretty = false;
    std::string text;
    bool replacedBadUtf8 = false;

    void write(const Json& value, int depth) {
        switch (value.type()) {
        case Json::value_t::object: writeContainer(value, depth, '{', '}'); return;
        case Json::value_t::array: writeContainer(value, depth, '[', ']'); return;
        case Json::value_t::string: writeString(value.get_ref<const std::string&>()); return;
        case Json::value_t::number_float: writeDouble(value.get<double>()); return;
        case Json::value_t::number_integer: writeNumber(value.get<std::int64_t>()); return;
        case Json::value_t::number_unsigned: writeNumber(value.get<std::uint64_t>()); return;
        case Json::value_t::boolean: text += value.get<bool>() ? "true" : "false"; return;
        default: text += "null"; return; // null, and binary values, which records never hold
        }
    }

    void writeContainer(const Json& value, int depth, char open, char close) {
        text += open;
        if (value.empty()) {
            text += close;
            return;
        }
        bool first = true;
        for (auto item = value.begin(); item != value.end(); ++item) {
            if (!first) text += ',';
            first = false;
            newline(depth + 1);
            if (value.is_object()) {
                writeString(item.key());
                text += pretty ? ": " : ":";
            }
            write(item.value(), depth + 1);
        }
        newline(depth);
        text += close;
    }

    void newline(int depth) {
        if (!pretty) return;
        text += '\n';
        text.append(static_cast<size_t>(depth) * 2, ' ');
    }

    void writeString(const std::string& value) {
        // nlohmann's escaping; invalid UTF-8 makes it throw, then its replacing mode is used.
        try {
            text += Json(value).dump();
        } catch (const Json::type_error&) {
            replacedBadUtf8 = true;
            text += Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }

    template <class Number>
    void writeNumber(Number value) {
        char digits[32];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value);
        text.append(digits, written.ptr);
    }

    void writeDouble(double value) {
        if (!std::isfinite(value)) {
            text += "null"; // as nlohmann writes it; the record writer never stores one
            return;
        }
        char digits[32];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value);
        const std::string_view number(digits, static_cast<size_t>(written.ptr - digits));
        text += number;
        // Keep a fractional number recognisable as one: 3.0, not 3.
        if (number.find_first_of(".e") == std::string_view::npos) text += ".0";
    }
};

} // namespace

std::string describe(const Path& path) {
    if (!path.parent) return "(record)";
    std::string parent = path.parent->parent ? describe(*path.parent) : std::string();
    if (path.member.empty()) return parent + "[" + std::to_string(path.index) + "]";
    return parent.empty() ? std::string(path.member) : parent + "." + std::string(path.member);
}

void warn(const Context& context, const std::string& message) noexcept {
    try {
        Log::warning(prefix(context) + message);
    } catch (...) {
        // Nothing sensible is left to do when even the log line cannot be built.
    }
}

void warnMember(const Context& context, const Path& path, std::string_view problem) noexcept {
    try {
        warn(context, "member '" + describe(path) + "' " + std::string(problem));
    } catch (...) {
    }
}

void warnWrongType(const Context& context, const Path& path, std::string_view expected, const Json& found) noexcept {
    try {
        warnMember(context, path,
                   "should be " + std::string(expected) + " but is " + std::string(kindOf(found)) + "; left unchanged");
    } catch (...) {
    }
}

void warnFailure(const Context& context, std::string_view what) noexcept {
    try {
        Log::error(prefix(context) + "the record " + std::string(what));
    } catch (...) {
    }
}

Json writeFloat(float value, const Context& context, const Path& path) {
    if (!std::isfinite(value)) {
        warnMember(context, path, "is not a finite number; written as 0");
        return Json(0);
    }
    return Json(shortFloat(value));
}

Json writeDouble(double value, const Context& context, const Path& path) {
    if (!std::isfinite(value)) {
        warnMember(context, path, "is not a finite number; written as 0");
        return Json(0);
    }
    return Json(value);
}

bool readFloat(const Json& in, float& value, const Context& context, const Path& path) {
    if (!in.is_number()) {
        warnWrongType(context, path, "a number", in);
        return false;
    }
    const std::optional<float> number = numbers::toFloat(in.get<double>());
    if (!number) {
        warnMember(context, path, "is out of range for its type; left unchanged");
        return false;
    }
    value = *number;
    return true;
}

std::optional<Json> parseObject(std::string_view text, const Context& context) {
    if (text.empty()) {
        warn(context, "malformed text (empty)");
        return std::nullopt;
    }
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        warn(context, std::string("malformed text (") + e.what() + ")");
        return std::nullopt;
    }
    if (!json.is_object()) {
        warn(context, "the text is " + std::string(kindOf(json)) + ", not an object");
        return std::nullopt;
    }
    return json;
}

std::string dump(const Json& json, bool pretty, const Context& context) {
    TextWriter writer;
    writer.pretty = pretty;
    writer.write(json, 0);
    if (writer.replacedBadUtf8) warn(context, "a string is not valid UTF-8; its bad bytes are written as U+FFFD");
    return std::move(writer.text);
}

} // namespace detail
} // namespace platform::json
