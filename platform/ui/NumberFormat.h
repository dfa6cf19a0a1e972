#pragma once
// Culture-invariant number formatting for labels ('.' as the decimal point,
// no grouping), independent of the process locale.
//
// Formats:
//   "F<n>"      fixed point with n decimals ("F0", "F1", "F2")
//   "0000.0"    custom: the '0's before the point give the least number of
//               integer digits (zero-padded), those after it the decimals;
//               '#' is an optional digit ("00", "0.0", "#0.00")
//   ""          the shortest text that reads back as the same double
// Rounding works on the exact binary value, so 2.675 (really 2.67499...)
// gives "2.67"; only true halves (0.125, 2.5) are ties, resolved away from
// zero unless HalfToEven is asked for. A result that rounds to zero has no
// minus sign. Non-finite values give "NaN", "Infinity", "-Infinity".

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

enum class Rounding { HalfAwayFromZero, HalfToEven };

std::string formatNumber(double value, std::string_view format, Rounding rounding = Rounding::HalfAwayFromZero);
std::string formatFixed(double value, int decimals, Rounding rounding = Rounding::HalfAwayFromZero);
// "{0:00}:{1:00}", "{0} km": each {index[:format]} replaced by that argument
// formatted; "{{" and "}}" are literal braces. A bad index or an unclosed
// brace is logged and the pattern returned as it is.
std::string formatComposite(std::string_view pattern, const std::vector<double>& args,
                            Rounding rounding = Rounding::HalfAwayFromZero);

} // namespace platform::ui
