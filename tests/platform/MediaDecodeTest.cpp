// Damaged media files - each once a crash, a near-2^64 allocation or a
// hang of the earlier decoders - are refused with a reason, and the damaged
// but readable ones still decode. The inputs live in fuzz/regressions/fuzz_media
// (tools/make_media_regressions.py), where the fuzz target starts from them too.

#include "TestRuntime.h"

#include "fuzz/MediaInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::LogLevel;

namespace {

class MediaDecodeTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so it is in place for as long as
        // the scratch folder exists.
        RuntimeTest::SetUp();
        // The process id keeps test processes running at the same time from deleting each other's
        // folder.
        scratch = fs::temp_directory_path() / ("media-decode-" + std::to_string(getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override {
        fs::remove_all(scratch);
        RuntimeTest::TearDown();
    }
    fs::path scratch;
};

// A file that cannot be opened gives an empty vector, not an error, so a missing input only shows
// up through what the decoder makes of it.
std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Level and text must match in the same entry; a warning with the right words does not count.
bool loggedError(const platform::LogCapture& log, const std::string& text) {
    return std::any_of(log.entries().begin(), log.entries().end(), [&](const platform::LogEntry& e) {
        return e.level == LogLevel::Error && e.message.find(text) != std::string::npos;
    });
}

TEST_F(MediaDecodeTest, DamagedFilesFoundByFuzzingAreRefusedWithTheirReason) {
    // What the log names for some of them; every "refused-" file must be refused with an error.
    const std::map<std::string, std::string> reasons = {
        {"refused-font-of-2-bytes", "not a usable font file"},
        {"refused-gltf-reading-outside-its-folder", "outside the model's folder"},
        {"refused-jpeg-with-a-huffman-table-past-256-codes", "not a readable JPEG"},
        {"refused-png-with-broken-compressed-data", "not a readable PNG"},
    };
    const fs::path folder = fs::path(TEST_DATA_DIR) / ".." / ".." / "fuzz" / "regressions" / "fuzz_media";
    size_t refused = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> input = readAll(entry.path());
        // Made anew for each file, so the error count below does not include errors from earlier
        // ones.
        platform::LogCapture capture;
        const bool read = fuzz_support::decodeMediaInput(input.data(), input.size(), scratch);
        // Only the prefix marks a file that must be refused. For the others the test is that the
        // decoder returns at all, without crashing or hanging.
        if (name.rfind("refused-", 0) != 0) continue;
        ++refused;
        EXPECT_FALSE(read);
        EXPECT_GE(capture.count(LogLevel::Error), 1u) << "refused without a reason";
        if (auto it = reasons.find(name); it != reasons.end()) {
            EXPECT_TRUE(loggedError(capture, it->second));
        }
    }
    // A folder with too few inputs would otherwise pass without testing anything; at least as many
    // refusals as listed reasons are required.
    EXPECT_GE(refused, reasons.size()) << "the regression inputs are missing";
}

// A clip past the length limit is refused from its header, before its samples are taken.
TEST_F(MediaDecodeTest, ClipsLongerThanTheLimitAreRefused) {
    // Builds a 44-byte header followed by one byte per frame. The data length is written low byte
    // first, and at 1000 frames a second, frames / 1000 is the length in seconds.
    auto wav = [](uint32_t frames) {
        std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                  1, 0, 1, 0, 0xE8, 0x03, 0, 0, 0xE8, 0x03, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a'};
        for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<uint8_t>(frames >> shift));
        // 128 is the silent level of unsigned 8-bit samples.
        b.resize(b.size() + frames, 128); // 1000 Hz, mono, 8 bits
        return b;
    };
    EXPECT_NE(platform::AudioClip::fromWav("Ten", wav(10'000).data(), wav(10'000).size()), nullptr);
    // 601,000 frames last 601 s, one second over the limit. The samples are really there, so the
    // refusal cannot be blamed on a truncated file.
    const std::vector<uint8_t> tooLong = wav(601'000);
    EXPECT_EQ(platform::AudioClip::fromWav("Long", tooLong.data(), tooLong.size()), nullptr);
    EXPECT_TRUE(loggedError(log, "longer than 600 s"));
}

TEST_F(MediaDecodeTest, TheUndamagedTestFilesStillDecode) {
    struct Case {
        fuzz_support::MediaKind kind;
        const char* file;
    };
    const Case cases[] = {
        {fuzz_support::MediaKind::Ogg, "audio/tone440.ogg"},
        {fuzz_support::MediaKind::Image, "images/Pixels4x2.png"},
        {fuzz_support::MediaKind::Image, "images/TwoBlocks.jpg"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> input = readAll(fs::path(TEST_DATA_DIR) / c.file);
        // The first byte of a media input selects the decoder, so a plain file needs it put in
        // front.
        input.insert(input.begin(), static_cast<uint8_t>(c.kind));
        EXPECT_TRUE(fuzz_support::decodeMediaInput(input.data(), input.size(), scratch)) << c.file;
    }
    // This font comes from the system, so the test needs DejaVu installed at this path; without it
    // the decoder would get nothing but the kind byte.
    std::vector<uint8_t> font = readAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    font.insert(font.begin(), static_cast<uint8_t>(fuzz_support::MediaKind::Font));
    EXPECT_TRUE(fuzz_support::decodeMediaInput(font.data(), font.size(), scratch));
    // Success alone is not enough: none of the decodes above may have logged an error on the way.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

} // namespace
