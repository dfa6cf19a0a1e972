// JSON records from arbitrary text: reading never fails hard, and whatever
// was read writes out as text that reads back to the same record.

#include "platform/data/JsonRecord.h"

#include "FuzzSupport.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace fuzz_records {

struct Colour {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};
PLATFORM_JSON_RECORD(Colour, r, g, b, a)

struct Level {
    bool completed = false;
    int stars = 0;
    std::uint8_t attempts = 0;
};
PLATFORM_JSON_RECORD(Level, completed, stars, attempts)

struct Profile {
    enum class Siren { None, Police, Taxi };
    std::string name = "Sedan";
    int wheelIndex = -1;
    std::int64_t odometerMetres = 0;
    std::uint64_t rolledBack = 0;
    double precise = 0.5;
    Siren siren = Siren::None;
    Colour paint;
    std::array<float, 4> springs{};
    std::vector<Level> levels;
    std::vector<std::vector<int>> grid;
};
PLATFORM_JSON_RECORD(Profile, name, wheelIndex, odometerMetres, rolledBack, precise, siren, paint, springs, levels, grid)

} // namespace fuzz_records

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_records::Profile;
    (void)fuzz_support::runtime(); // quiet log
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Profile> read = platform::json::fromJson<Profile>(text);
    Profile overwritten;
    platform::json::fromJsonOverwrite(text, overwritten);
    if (!read) return 0;
    const std::string written = platform::json::toJson(*read);
    const std::optional<Profile> again = platform::json::fromJson<Profile>(written);
    if (!again || platform::json::toJson(*again) != written) std::abort(); // the round trip must be exact
    (void)platform::json::toJson(*read, true);
    return 0;
}
