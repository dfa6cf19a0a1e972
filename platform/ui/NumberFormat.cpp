/*
 * Formats doubles by rounding their decimal expansion as a string of digits, which avoids the
 * errors of scaling and rounding in binary. formatComposite cuts a pattern into items and hands
 * each to formatNumber, which chooses the shortest text, fixed point or a digit pattern. The last
 * two meet in assemble, which pads, signs and joins the digits from roundAbs. Unsupported formats
 * are logged and fall back to the shortest text.
 */
#include "platform/ui/NumberFormat.h"

#include "platform/base/Log.h"

#include <charconv>
#include <cmath>

namespace platform::ui {

namespace {
// kExactDigits is sized for this limit, so the two have to change together.
constexpr int kMaxDecimals = 15;
// Digits after the point that hold the exact expansion of any double that
// can be a tie at kMaxDecimals or fewer (a half at 1e-15 needs 2^-103).
constexpr int kExactDigits = 110;

struct Digits {
    std::string integer;  // no leading zeros beyond one
    std::string fraction; // exactly the asked decimals
};

// Rounds |value| to `decimals` digits from its exact decimal expansion.
Digits roundAbs(double value, int decimals, Rounding rounding) {
    // The largest double has 309 integer digits; with the point and 110 decimals that makes 420
    // characters, so the conversion always fits.
    char buf[512];
    const auto printed = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, kExactDigits);
    std::string s(buf, printed.ptr);
    const size_t point = s.find('.');
    std::string integer = s.substr(0, point);
    std::string rest = s.substr(point + 1);
    std::string fraction = rest.substr(0, static_cast<size_t>(decimals));
    const std::string tail = rest.substr(static_cast<size_t>(decimals));
    bool up = false;
    if (!tail.empty()) {
        if (tail[0] > '5') {
            up = true;
        } else if (tail[0] == '5') {
            // A tie only if nothing but zeros follows the 5. 0.125 at two decimals is one: it
            // gives 0.13 away from zero and 0.12 to even.
            const bool exactHalf = tail.find_first_not_of('0', 1) == std::string::npos;
            if (!exactHalf || rounding == Rounding::HalfAwayFromZero) {
                up = true;
            } else {
                // With no decimals the last integer digit decides: to even, 2.5 becomes 2 and 3.5
                // becomes 4.
                const char last = fraction.empty() ? integer.back() : fraction.back();
                up = (last - '0') % 2 == 1;
            }
        }
    }
    if (up) {
        // Carries through both parts at once: 9.96 at one decimal turns 99 into 00, then 100. The
        // fraction keeps its length, so the new digit goes to the integer part and gives 10.0.
        std::string all = integer + fraction;
        int i = static_cast<int>(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all[static_cast<size_t>(i)] == '9') {
                all[static_cast<size_t>(i)] = '0';
            } else {
                ++all[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0) all = "1" + all;
        integer = all.substr(0, all.size() - fraction.size());
        fraction = all.substr(all.size() - fraction.size());
    }
    return {integer, fraction};
}

bool nonFinite(double value, std::string& out) {
    if (std::isnan(value)) out = "NaN";
    else if (std::isinf(value)) out = value > 0 ? "Infinity" : "-Infinity";
    else return false;
    return true;
}

std::string assemble(double value, int minInteger, int decimals, Rounding rounding) {
    std::string out;
    if (nonFinite(value, out)) return out;
    // Has to come before roundAbs, which casts the count to an unsigned type.
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    Digits d = roundAbs(value, decimals, rounding);
    if (static_cast<int>(d.integer.size()) < minInteger)
        d.integer = std::string(static_cast<size_t>(minInteger) - d.integer.size(), '0') + d.integer;
    // "#.##" style: no integer digits asked and the integer part is zero.
    if (minInteger == 0 && d.integer == "0") d.integer.clear();
    // Judged on the rounded digits, so -0.004 at two decimals gives 0.00 without a sign.
    const bool zero = d.integer.find_first_not_of('0') == std::string::npos &&
                      d.fraction.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) out.push_back('-');
    out += d.integer;
    if (decimals > 0) {
        out.push_back('.');
        out += d.fraction;
    }
    // The pattern "#" with 0 leaves no digits at all; a single 0 is shown then.
    if (out.empty() || out == "-") out += "0";
    return out;
}

std::string shortest(double value) {
    std::string out;
    if (nonFinite(value, out)) return out;
    char buf[64];
    // May choose exponent form, such as 1e+30, where that is shorter.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}
} // namespace

std::string formatFixed(double value, int decimals, Rounding rounding) {
    return assemble(value, 1, decimals, rounding);
}

std::string formatNumber(double value, std::string_view format, Rounding rounding) {
    if (format.empty()) return shortest(value);
    // Takes at most two digits; "F99" passes here and is cut to 15 decimals in assemble.
    if ((format[0] == 'F' || format[0] == 'f') && format.size() <= 3) {
        int decimals = 2; // "F" alone
        if (format.size() > 1) {
            const auto r = std::from_chars(format.data() + 1, format.data() + format.size(), decimals);
            // -1 sends a malformed count on to the pattern loop, which rejects the letter and logs
            // it.
            if (r.ec != std::errc() || r.ptr != format.data() + format.size()) decimals = -1;
        }
        if (decimals >= 0) return formatFixed(value, decimals, rounding);
    }
    // Custom digit pattern.
    int minInteger = 0, decimals = 0, optionalDecimals = 0;
    bool afterPoint = false;
    for (char c : format) {
        if (c == '.') {
            if (afterPoint) {
                Log::warning("NumberFormat: unsupported format " + std::string(format));
                return shortest(value);
            }
            afterPoint = true;
        } else if (c == '0') {
            (afterPoint ? decimals : minInteger) += 1;
        } else if (c == '#') {
            // Before the point '#' changes nothing, as digits there are not dropped anyway.
            if (afterPoint) ++optionalDecimals;
        } else {
            Log::warning("NumberFormat: unsupported format " + std::string(format));
            return shortest(value);
        }
    }
    std::string out = assemble(value, minInteger, decimals + optionalDecimals, rounding);
    // Optional decimals drop their trailing zeros.
    if (optionalDecimals > 0 && out.find('.') != std::string::npos) {
        size_t keep = out.size();
        // Stops after the optional places, so required zeros stay: "0.0##" turns 1.5 into 1.500
        // and then 1.5. With "0.##", 2.00 loses its point as well and gives 2.
        for (int i = 0; i < optionalDecimals && out[keep - 1] == '0'; ++i) --keep;
        if (out[keep - 1] == '.') --keep;
        out.erase(keep);
    }
    return out;
}

std::string formatComposite(std::string_view pattern, const std::vector<double>& args, Rounding rounding) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '}') {
            // A single closing brace outside an item is taken literally too.
            if (i + 1 < pattern.size() && pattern[i + 1] == '}') ++i;
            out += '}';
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        // The first closing brace ends the item, so an item's format cannot contain one.
        const size_t close = pattern.find('}', i);
        if (close == std::string_view::npos) {
            Log::warning("NumberFormat: unclosed brace in " + std::string(pattern));
            return std::string(pattern);
        }
        const std::string_view item = pattern.substr(i + 1, close - i - 1);
        const size_t colon = item.find(':');
        const std::string_view indexText = item.substr(0, colon);
        size_t index = 0;
        const auto r = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // The whole index must be digits, so "{}" and "{ 0}" fail; output built so far is dropped.
        if (r.ec != std::errc() || r.ptr != indexText.data() + indexText.size() || index >= args.size()) {
            Log::warning("NumberFormat: bad argument index in " + std::string(pattern));
            return std::string(pattern);
        }
        const std::string_view itemFormat = colon == std::string_view::npos ? std::string_view{} : item.substr(colon + 1);
        out += formatNumber(args[index], itemFormat, rounding);
        // Moves to the closing brace, which the loop then steps past.
        i = close;
    }
    return out;
}

} // namespace platform::ui
