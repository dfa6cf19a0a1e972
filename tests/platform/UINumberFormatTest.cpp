// Invariant number formats and their rounding of halves.

#include "TestRuntime.h"

#include "platform/ui/NumberFormat.h"

#include <clocale>

using namespace platform;
using namespace platform::ui;

namespace {

// Number formatting is checked here as text: the table feeds each value and pattern through
// formatNumber once per rounding rule, and the other tests cover composite strings, bad patterns
// and the process locale. The two expected strings differ only where the value is an exact binary
// half at the last printed digit, such as 12.5 under F0, which gives 13 or 12.
struct FormatCase {
    double value;
    const char* format;
    const char* awayFromZero;
    const char* toEven;
};

TEST(UINumberFormat, FormatsAndTiesTable) {
    // Zeros in a custom pattern set a minimum width, not a maximum, so 12345.67 under 0000.0 keeps
    // all five digits. Negative values that round to zero lose their sign: -0.4 gives 0.
    const FormatCase cases[] = {
        // Fixed point; only exact halves are ties.
        {62.137, "F0", "62", "62"},
        {0.5, "F0", "1", "0"},
        {1.5, "F0", "2", "2"},
        {2.5, "F0", "3", "2"},
        {-2.5, "F0", "-3", "-2"},
        {-0.4, "F0", "0", "0"},
        {37.5, "F0", "38", "38"},
        {12.5, "F0", "13", "12"},
        {0.25, "F1", "0.3", "0.2"},
        {0.35, "F1", "0.3", "0.3"}, // 0.35 is 0.34999... in binary
        {7.0, "F1", "7.0", "7.0"},
        {0.125, "F2", "0.13", "0.12"},
        {2.675, "F2", "2.67", "2.67"}, // 2.67499... in binary
        {9.995, "F2", "9.99", "9.99"},
        {9.999, "F2", "10.00", "10.00"},
        {1e21, "F0", "1000000000000000000000", "1000000000000000000000"},
        // Custom digit patterns.
        {12.34, "0000.0", "0012.3", "0012.3"},
        {12345.67, "0000.0", "12345.7", "12345.7"},
        {0.25, "0000.0", "0000.3", "0000.2"},
        {-3.25, "0000.0", "-0003.3", "-0003.2"},
        {7, "00", "07", "07"},
        {59.5, "00", "60", "60"},
        {123, "00", "123", "123"},
        {1.5, "0.0", "1.5", "1.5"},
        {3.1, "#0.##", "3.1", "3.1"},
        {0.5, "#.#", ".5", ".5"},
        // Shortest round trip.
        {0.1, "", "0.1", "0.1"},
        {100, "", "100", "100"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " of " + std::to_string(c.value));
        // Without a rounding argument, ties go away from zero, so this call checks the default as
        // well.
        EXPECT_EQ(formatNumber(c.value, c.format), c.awayFromZero);
        EXPECT_EQ(formatNumber(c.value, c.format, Rounding::HalfToEven), c.toEven);
    }
}

TEST(UINumberFormat, CompositeTimerNonFiniteValuesAndBadPatterns) {
    EXPECT_EQ(formatNumber(std::nan(""), "F1"), "NaN");
    EXPECT_EQ(formatNumber(-INFINITY, "0000.0"), "-Infinity");
    EXPECT_EQ(formatComposite("{0:00}:{1:00}", {3, 7}), "03:07");
    EXPECT_EQ(formatComposite("{1:00}:{0:00}", {3, 75}), "75:03");
    EXPECT_EQ(formatComposite("{0} km, {1:F1} l", {12, 3.25}), "12 km, 3.3 l");
    EXPECT_EQ(formatComposite("{{0}} {0}", {1}), "{0} 1");
    LogCapture log;
    Log::setConsoleEnabled(false);
    // An index past the arguments or an unclosed brace leaves the text as written, while an
    // unknown number pattern falls back to the plain number. Each of the three logs one warning,
    // which the exact count below relies on.
    EXPECT_EQ(formatComposite("{2:00}", {1}), "{2:00}");
    EXPECT_EQ(formatComposite("{0:00", {1}), "{0:00");
    EXPECT_EQ(formatNumber(5, "N2"), "5");
    Log::setConsoleEnabled(true);
    EXPECT_EQ(log.count(LogLevel::Warning), 3u);
}

TEST(UINumberFormat, ProcessLocaleDoesNotLeakIntoTheText) {
    // A decimal-comma locale must not turn the point into a comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because later setlocale calls may overwrite the string behind the returned pointer.
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "ro_RO.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(formatNumber(1.5, "F1"), "1.5");
        // The locale belongs to the whole process, so leaving it changed would affect tests that
        // run later.
        std::setlocale(LC_NUMERIC, saved.c_str());
    } else {
        GTEST_SKIP() << "no decimal-comma locale installed";
    }
}

} // namespace
