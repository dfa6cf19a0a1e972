/*
 * Checks the JSON record layer by writing structs declared with PLATFORM_JSON_RECORD to text,
 * reading them back, and comparing exact text, float bits and log lines. The records come first
 * and serve as fixtures; their member defaults matter, because several tests recognise an unread
 * member by its default. Reading fails at two levels: text that is not one JSON object yields no
 * record, while a bad member inside a good object is named in a warning and the remaining members
 * are still read. Tests that look at warnings create a LogCapture before the call that logs and
 * search its entries afterwards.
 */
#include "platform/data/JsonRecord.h"

#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

using platform::LogCapture;
using platform::LogLevel;
namespace json = platform::json;

namespace records {

struct CarDataEssential {
    std::string name;
    bool isPurchased = false;
};
PLATFORM_JSON_RECORD(CarDataEssential, name, isPurchased)

struct CarDataShopWrapper {
    std::vector<CarDataEssential> cars;
};
PLATFORM_JSON_RECORD(CarDataShopWrapper, cars)

struct Colour {
    float r = 1.0f; // 0..1
    float g = 1.0f; // 0..1
    float b = 1.0f; // 0..1
    float a = 0.0f; // 0..1; 0 means unpainted
};
PLATFORM_JSON_RECORD(Colour, r, g, b, a)

// Members declared out of alphabetical order on purpose.
struct Loadout {
    // The record writes the enumerator's number, 0, 1 or 2, so Taxi appears as 2 in the expected
    // text. Reordering these changes the meaning of text written earlier.
    enum class Siren { None, Police, Taxi };
    int wheelIndex = -1;
    Colour paint;
    float odometer = 0.0f; // km
    Siren siren = Siren::None;
    // Defaults of -1 make untouched elements visible: reading [4,5] leaves 4, 5, -1, -1.
    std::array<int, 4> decals{-1, -1, -1, -1};
    // Starts with two elements, so a vector that kept its default differs from one that was
    // emptied or replaced.
    std::vector<float> springs{35000.0f, 35000.0f}; // N/m
    std::int64_t totalRolledBackKm = 0;
    double precise = 0.5;
    // std::vector<bool> packs its elements and hands out proxies instead of bool references, so
    // generic element code needs to cope with it separately.
    std::vector<bool> aids{true, false};
    std::string owner = "nobody";
};
PLATFORM_JSON_RECORD(Loadout, wheelIndex, paint, odometer, siren, decals, springs, totalRolledBackKm, precise, aids,
                     owner)

// Nested types, declared by their qualified names.
struct MissionsData {
    struct LevelData {
        bool completed = false;
        int stars = 0; // best star count, 0..3
    };
    struct ModeData {
        std::vector<LevelData> levels;
    };
    int selectedLevel = 1;
    std::vector<ModeData> modes;
};
// Innermost type first, so each record's member types are already declared as records when the
// outer one is reached.
PLATFORM_JSON_RECORD(MissionsData::LevelData, completed, stars)
PLATFORM_JSON_RECORD(MissionsData::ModeData, levels)
PLATFORM_JSON_RECORD(MissionsData, selectedLevel, modes)

struct FloatBox {
    float value = 0.0f;
};
PLATFORM_JSON_RECORD(FloatBox, value)

// A member type that brings its own nlohmann conversion, the way the math types plug in.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};
// nlohmann finds this pair by argument-dependent lookup, so both functions have to stay in the
// namespace of Vec2. Without json::shortFloat, 0.1f would be widened to a double and written as
// 0.10000000149011612.
void to_json(nlohmann::ordered_json& out, const Vec2& v) {
    out = nlohmann::ordered_json::array({json::shortFloat(v.x), json::shortFloat(v.y)});
}
// at() throws when the array is too short. For [1], v.x is already 1 when the lookup of element 1
// throws, yet CustomConversionsPlugIn expects the member to keep 5, so a partly converted value
// must not reach the record.
void from_json(const nlohmann::ordered_json& in, Vec2& v) {
    v.x = in.at(0).get<float>();
    v.y = in.at(1).get<float>();
}

struct Marker {
    // Differs from Vec2's own zeros, which tells a kept member default apart from a freshly built
    // Vec2.
    Vec2 position{5.0f, 6.0f};
    int id = 0;
};
PLATFORM_JSON_RECORD(Marker, position, id)

struct Empty {};
PLATFORM_JSON_RECORD(Empty)

} // namespace records

using namespace records;

namespace {

// Compares floats by representation, because == treats -0.0f and 0.0f as equal.
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// Significant digits of a JSON number as written ("-0.00012300" has 3).
int significantDigits(std::string_view number) {
    // The exponent goes first, as its digits are not significant ones: "1e-07" becomes "1".
    // Without an exponent find_first_of gives npos and the text stays whole.
    number = number.substr(0, number.find_first_of("eE"));
    std::string digits;
    for (char c : number) {
        if (c >= '0' && c <= '9') digits += c;
    }
    // Zeros at either end only place the decimal point. "16777216.0" gives the digits 167772160,
    // where first is 0 and last is 7, so the result is 8.
    const size_t first = digits.find_first_not_of('0');
    // Zero itself, such as "-0.0", has no nonzero digit and counts as one.
    if (first == std::string::npos) return 1;
    const size_t last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

bool hasWarningContaining(const LogCapture& log, std::string_view text) {
    for (const platform::LogEntry& entry : log.entries()) {
        if (entry.level == LogLevel::Warning && entry.message.find(text) != std::string::npos) return true;
    }
    return false;
}

} // namespace

// Whole strings are compared, which pins member order, separators and number style together: a
// whole float keeps its ".0" while an integer has none.
TEST(JsonRecord, WritesCompactTextInDeclarationOrder) {
    EXPECT_EQ(json::toJson(CarDataEssential{"Car", true}), R"({"name":"Car","isPurchased":true})");
    EXPECT_EQ(json::toJson(CarDataShopWrapper{{{"A", true}, {"B \"2\"", false}}}),
              R"({"cars":[{"name":"A","isPurchased":true},{"name":"B \"2\"","isPurchased":false}]})");

    Loadout loadout;
    loadout.siren = Loadout::Siren::Taxi;
    loadout.paint = {0.1f, 0.5f, 1.0f, 1.0f};
    EXPECT_EQ(json::toJson(loadout),
              R"({"wheelIndex":-1,"paint":{"r":0.1,"g":0.5,"b":1.0,"a":1.0},"odometer":0.0,"siren":2,)"
              R"("decals":[-1,-1,-1,-1],"springs":[35000.0,35000.0],"totalRolledBackKm":0,"precise":0.5,)"
              R"("aids":[true,false],"owner":"nobody"})");
    MissionsData missions;
    // The first mode gets one default level and the second none, showing that an empty vector is
    // written as [] and not left out.
    missions.modes.resize(2);
    missions.modes[0].levels.resize(1);
    EXPECT_EQ(json::toJson(missions),
              R"({"selectedLevel":1,"modes":[{"levels":[{"completed":false,"stars":0}]},{"levels":[]}]})");
    EXPECT_EQ(json::toJson(Empty{}), "{}");
    // The second argument selects the indented form: one member per line, two spaces in, and a
    // space after the colon.
    EXPECT_EQ(json::toJson(CarDataEssential{"Car", true}, true), "{\n  \"name\": \"Car\",\n  \"isPurchased\": true\n}");
}

TEST(JsonRecord, NestedRecordRoundTrips) {
    Loadout in;
    in.wheelIndex = 3;
    // Covers a tiny value, one close to the largest float, and a negative zero whose sign only the
    // bit comparison can see.
    in.paint = {0.25f, 1e-7f, 3.4e38f, -0.0f};
    in.odometer = 123456.789f;
    in.siren = Loadout::Siren::Police;
    in.decals = {0, 7, -1, 2};
    in.springs = {0.1f, -2.5e-30f, std::numeric_limits<float>::denorm_min()};
    // A double cannot hold this value; passing through one would round it up to 2^63, so integers
    // need their own path through the text.
    in.totalRolledBackKm = std::numeric_limits<std::int64_t>::max();
    // The sum is 0.30000000000000004, a double that needs 17 significant digits to come back
    // unchanged.
    in.precise = 0.1 + 0.2;
    in.aids = {false, false, true};
    // Mixes two-byte and four-byte UTF-8 sequences with quotes, backslashes and a newline, which
    // JSON has to escape.
    in.owner = "Jos\xC3\xA9 \"the\" \\driver\\\n\xF0\x9F\x9A\x97";

    LogCapture log;
    const std::optional<Loadout> out = json::fromJson<Loadout>(json::toJson(in));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->wheelIndex, 3);
    EXPECT_EQ(bits(out->paint.r), bits(in.paint.r));
    EXPECT_EQ(bits(out->paint.g), bits(in.paint.g));
    EXPECT_EQ(bits(out->paint.b), bits(in.paint.b));
    EXPECT_EQ(bits(out->paint.a), bits(in.paint.a));
    EXPECT_EQ(bits(out->odometer), bits(in.odometer));
    EXPECT_EQ(out->siren, Loadout::Siren::Police);
    EXPECT_EQ(out->decals, in.decals);
    // Stops the test on a size mismatch, since the loop below indexes the read vector by the size
    // of the written one.
    ASSERT_EQ(out->springs.size(), in.springs.size());
    for (size_t i = 0; i < in.springs.size(); ++i) EXPECT_EQ(bits(out->springs[i]), bits(in.springs[i])) << i;
    EXPECT_EQ(out->totalRolledBackKm, in.totalRolledBackKm);
    EXPECT_EQ(out->precise, in.precise);
    EXPECT_EQ(out->aids, in.aids);
    EXPECT_EQ(out->owner, in.owner);
    EXPECT_TRUE(log.entries().empty());
}

TEST(JsonRecord, FloatsAreShortAndExact) {
    struct Case {
        float value;
        const char* text;
    };
    // The text should be short and still read back to the same bits. The smallest subnormal is
    // about 1.4e-45, but no float lies nearer to 1e-45, so one digit is enough.
    const Case cases[] = {
        {0.1f, R"({"value":0.1})"},
        {1e-7f, R"({"value":1e-07})"},
        {3.4e38f, R"({"value":3.4e+38})"},
        {-0.0f, R"({"value":-0.0})"},
        {16777216.0f, R"({"value":16777216.0})"},
        {std::numeric_limits<float>::max(), R"({"value":3.4028235e+38})"},
        {std::numeric_limits<float>::denorm_min(), R"({"value":1e-45})"},
        {7.038531e-26f, R"({"value":7.0385307e-26})"}, // its shortest digits read as a double round to a neighbour
    };
    for (const Case& c : cases) {
        const std::string text = json::toJson(FloatBox{c.value});
        EXPECT_EQ(text, c.text);
        const std::optional<FloatBox> back = json::fromJson<FloatBox>(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(bits(back->value), bits(c.value)) << text;
    }

    // Any finite float, not just the friendly ones.
    std::mt19937 random(12345);
    // Random bit patterns spread over all exponents, signs and subnormals, which evenly spread
    // values would hardly reach. The fixed seed makes a failure repeatable.
    for (int i = 0; i < 20000; ++i) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        // Infinities and NaNs are written as 0, so they cannot round-trip.
        if (!std::isfinite(value)) continue;
        const std::string text = json::toJson(FloatBox{value});
        const std::optional<FloatBox> back = json::fromJson<FloatBox>(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(bits(back->value), bits(value)) << text;
        // The prefix {"value": takes 9 characters and the closing brace one. For {"value":0.1}, 13
        // characters long, this takes 3 from position 9: "0.1".
        const std::string_view number = std::string_view(text).substr(9, text.size() - 10);
        // Nine significant decimal digits are enough to identify any 32-bit float, so more would
        // mean that the digits of a widened double leaked out.
        ASSERT_LE(significantDigits(number), 9) << text;
    }
}

TEST(JsonRecord, NonFiniteNumbersAreWrittenAsZeroWithAWarning) {
    Loadout loadout;
    loadout.paint.g = std::numeric_limits<float>::quiet_NaN();
    loadout.springs = {1.0f, -std::numeric_limits<float>::infinity()};
    loadout.precise = std::numeric_limits<double>::infinity();
    LogCapture log;
    const std::string text = json::toJson(loadout);
    // JSON has no notation for NaN or infinity. The replacement is the integer 0, without the ".0"
    // that a finite float carries.
    EXPECT_NE(text.find(R"("paint":{"r":1.0,"g":0,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("springs":[1.0,0])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("precise":0,)"), std::string::npos) << text;
    EXPECT_TRUE(log.contains(LogLevel::Warning, "JSON record Loadout: member 'paint.g' is not a finite number; written as 0"));
    EXPECT_TRUE(hasWarningContaining(log, "member 'springs[1]'"));
    EXPECT_TRUE(hasWarningContaining(log, "member 'precise'"));
}

TEST(JsonRecord, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    LogCapture log;
    const std::optional<Loadout> empty = json::fromJson<Loadout>("{}");
    ASSERT_TRUE(empty.has_value());
    // Comparing the written text covers all members of the record in one step.
    EXPECT_EQ(json::toJson(*empty), json::toJson(Loadout{}));

    // Unknown members appear at the top level and inside paint, with nested values and a null. The
    // paint object names only a, so r has to keep its default of 1.0.
    const std::optional<Loadout> partial = json::fromJson<Loadout>(
        R"({"future":{"deep":[1,2,{"x":null}]},"paint":{"a":0.5,"shine":3},"owner":"me","extra":"ignored"})");
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->owner, "me");
    EXPECT_EQ(partial->paint.a, 0.5f);
    EXPECT_EQ(partial->paint.r, 1.0f);
    EXPECT_EQ(partial->wheelIndex, -1);
    EXPECT_EQ(partial->springs, (std::vector<float>{35000.0f, 35000.0f}));
    // Absent and unknown members are normal and must not warn. The streamed message is evaluated
    // only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;
}

TEST(JsonRecord, MalformedTextGivesNothingAndALogLine) {
    // Mixes text that does not parse with valid JSON whose root is not an object, such as [1,2],
    // null and 42. Both kinds have to end the same way.
    const char* texts[] = {"", "{", "[1,2]", "null", "{\"a\":}", "not json", "{\"name\":\"x\"} trailing", "\"text\"", "42"};
    for (const char* text : texts) {
        LogCapture log;
        EXPECT_FALSE(json::fromJson<CarDataEssential>(text).has_value()) << text;
        ASSERT_EQ(log.count(LogLevel::Warning), 1u) << text;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(log.entries().front().message.rfind("JSON record CarDataEssential: ", 0), 0u)
            << log.entries().front().message;
    }
}

TEST(JsonRecord, WrongTypedMemberKeepsItsDefaultAndIsNamed) {
    struct Case {
        const char* text;
        const char* member;
    };
    // The range cases sit just outside the member's type: -2147483649 is one below the smallest
    // int, and 1e39 exceeds the largest float, about 3.4e38. The low 32 bits of
    // -9223372036854775808 are all zero, so narrowing before the range check would turn it into a
    // plausible 0.
    const Case cases[] = {
        {R"({"wheelIndex":"five"})", "'wheelIndex' should be an integer but is a string"},
        {R"({"wheelIndex":1.5})", "'wheelIndex' should be an integer but is a floating-point number"},
        {R"({"wheelIndex":99999999999})", "'wheelIndex' is out of range"},
        {R"({"siren":true})", "'siren' should be an integer"},
        {R"({"paint":{"r":true}})", "'paint.r' should be a number but is a boolean"},
        {R"({"paint":[1,2,3]})", "'paint' should be an object but is an array"},
        {R"({"odometer":null})", "'odometer' should be a number but is null"},
        {R"({"odometer":1e39})", "'odometer' is out of range"},
        {R"({"springs":{"0":1}})", "'springs' should be an array"},
        {R"({"aids":[true,"yes"]})", "'aids[1]' should be a boolean"},
        {R"({"owner":7})", "'owner' should be a string"},
        {R"({"totalRolledBackKm":18446744073709551615})", "'totalRolledBackKm' is out of range"},
        {R"({"wheelIndex":-2147483649})", "'wheelIndex' is out of range"},
        {R"({"wheelIndex":-9223372036854775808})", "'wheelIndex' is out of range"},
        {R"({"odometer":-1e39})", "'odometer' is out of range"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::optional<Loadout> read = json::fromJson<Loadout>(c.text);
        ASSERT_TRUE(read.has_value()) << c.text;
        // For [true,"yes"] the broken element becomes false, which equals the default {true,
        // false}, so the comparison below holds for that case too.
        EXPECT_TRUE(hasWarningContaining(log, c.member)) << c.text;
        // Everything but the broken member is as built (a broken element takes its type's default).
        EXPECT_EQ(json::toJson(*read), json::toJson(Loadout{})) << c.text;
    }

    // The other members of the same text are still read.
    LogCapture log;
    // The string "3" spoils one member three levels down. Its neighbour completed, the next level
    // and selectedLevel must still arrive, and the warning carries the full path with indexes.
    const auto missions = json::fromJson<MissionsData>(
        R"({"selectedLevel":4,"modes":[{"levels":[{"completed":true,"stars":"3"},{"stars":2}]}]})");
    ASSERT_TRUE(missions.has_value());
    EXPECT_EQ(missions->selectedLevel, 4);
    ASSERT_EQ(missions->modes.size(), 1u);
    const std::vector<MissionsData::LevelData>& levels = missions->modes[0].levels;
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_TRUE(levels[0].completed);
    EXPECT_EQ(levels[0].stars, 0);
    EXPECT_EQ(levels[1].stars, 2);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "JSON record MissionsData: member 'modes[0].levels[0].stars' should be "
                                                "an integer but is a string; left unchanged"));
}

TEST(JsonRecord, FixedSizeArraysTakeWhatTheTextHas) {
    LogCapture log;
    const auto shorter = json::fromJson<Loadout>(R"({"decals":[4,5]})");
    ASSERT_TRUE(shorter.has_value());
    EXPECT_EQ(shorter->decals, (std::array<int, 4>{4, 5, -1, -1}));
    // The surplus 5 and 6 are dropped. Either mismatch is only a warning, so the record is still
    // returned.
    const auto longer = json::fromJson<Loadout>(R"({"decals":[1,2,3,4,5,6]})");
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(longer->decals, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "JSON record Loadout: member 'decals' has 2 elements instead of 4"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "JSON record Loadout: member 'decals' has 6 elements instead of 4"));
}

TEST(JsonRecord, OverwriteKeepsMembersAbsentFromTheText) {
    Loadout loadout;
    loadout.owner = "kept";
    loadout.wheelIndex = 9;
    loadout.springs = {1.0f, 2.0f, 3.0f};
    // Nested objects merge member by member: paint.g changes while paint.r stays.
    ASSERT_TRUE(json::fromJsonOverwrite(R"({"wheelIndex":2,"paint":{"g":0.5},"springs":[7]})", loadout));
    EXPECT_EQ(loadout.wheelIndex, 2);
    EXPECT_EQ(loadout.owner, "kept");
    EXPECT_EQ(loadout.paint.g, 0.5f);
    EXPECT_EQ(loadout.paint.r, 1.0f);
    EXPECT_EQ(loadout.springs, std::vector<float>{7.0f}) << "a vector is replaced as a whole";

    const std::string before = json::toJson(loadout);
    LogCapture log;
    // A valid wheelIndex stands before the point where the text breaks off. It must not be
    // applied, so parsing has to succeed as a whole before the first member is written.
    EXPECT_FALSE(json::fromJsonOverwrite("{\"wheelIndex\":5,", loadout));
    EXPECT_FALSE(json::fromJsonOverwrite("[]", loadout));
    EXPECT_EQ(json::toJson(loadout), before) << "malformed text leaves the record untouched";
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

TEST(JsonRecord, CustomConversionsPlugIn) {
    Marker marker;
    marker.position = {0.1f, -3.0f};
    marker.id = 4;
    const std::string text = json::toJson(marker);
    EXPECT_EQ(text, R"({"position":[0.1,-3.0],"id":4})");
    const auto back = json::fromJson<Marker>(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(bits(back->position.x), bits(0.1f));
    EXPECT_EQ(back->id, 4);

    // A conversion that throws keeps the member and names it.
    LogCapture log;
    // The id follows the broken position and must still be read.
    const auto broken = json::fromJson<Marker>(R"({"position":[1],"id":2})");
    ASSERT_TRUE(broken.has_value());
    EXPECT_EQ(broken->position.x, 5.0f);
    EXPECT_EQ(broken->id, 2);
    EXPECT_TRUE(hasWarningContaining(log, "member 'position' cannot be read"));
}

TEST(JsonRecord, InvalidUtf8IsReplacedNotThrown) {
    LogCapture log;
    // The bytes ff and fe never occur in UTF-8. Each becomes its own U+FFFD, encoded as EF BF BD,
    // so two bad bytes give two replacement characters.
    const std::string text = json::toJson(CarDataEssential{"bad \xff\xfe bytes", true});
    EXPECT_EQ(text, "{\"name\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD bytes\",\"isPurchased\":true}");
    EXPECT_TRUE(hasWarningContaining(log, "not valid UTF-8"));
    EXPECT_TRUE(json::fromJson<CarDataEssential>(text).has_value());
}
