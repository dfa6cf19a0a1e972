#pragma once
// Range checks for numbers read from data: converting a double or a 64-bit
// integer to a narrower type outside its range is undefined behaviour, so
// every reader of authored or stored numbers goes through these.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform::numbers {

// Halfway between FLT_MAX and the next power of two: from here on a float would be infinite.
inline constexpr double FLOAT_OVERFLOW = 0x1.ffffffp127; // (2^24 - 1/2) * 2^104

// The float nearest to value; nullopt when value is NaN or beyond the float range.
inline std::optional<float> toFloat(double value) {
    if (!(std::fabs(value) < FLOAT_OVERFLOW)) return std::nullopt;
    return static_cast<float>(value);
}

// value truncated toward zero as an I; nullopt when NaN or outside I's range.
template <class I>
std::optional<I> toInteger(double value) {
    static_assert(std::is_integral_v<I>);
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    // 2^digits is exact as a double: I's bounds are -2^digits (signed) and 2^digits - 1.
    const double limit = std::ldexp(1.0, std::numeric_limits<I>::digits);
    const double lowest = std::is_signed_v<I> ? -limit : 0.0;
    if (whole < lowest || whole >= limit) return std::nullopt;
    return static_cast<I>(whole);
}

template <class I, class N>
std::optional<I> toInteger(N value) requires std::is_integral_v<N> {
    if (!std::in_range<I>(value)) return std::nullopt;
    return static_cast<I>(value);
}

} // namespace platform::numbers
