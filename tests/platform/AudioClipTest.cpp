// Clips: file decoding (good and damaged), data assets, generated car sounds.

#include "AudioTestSupport.h"

#include "platform/data/Resources.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace platform;
using testing_support::channelStats;
using testing_support::RuntimeTest;

namespace {

// Appends the low 16 bits of v with the low byte first, the byte order of WAV files. Higher bits
// are dropped by the casts, so 0x12345 is written as 45 23.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Writes the low half first and then the high half, so 0x12345678 becomes 78 56 34 12.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// Copies exactly four characters and no terminator, so tag must hold at least four. That is why
// the format tag is spelt "fmt " with a space.
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A RIFF/WAVE file around raw sample bytes.
std::vector<uint8_t> wavFile(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                             const std::vector<uint8_t>& data) {
    // The bytes are laid out in a fixed order that the offsets below kGoodWav rely on: the LIST
    // chunk fills bytes 12 to 23, the format chunk starts at 24, the data tag is at 48 and the
    // samples begin at 56. Adding or moving a field here means changing those offsets and the
    // truncation sizes too.
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    put32(out, static_cast<uint32_t>(36 + data.size()));
    putTag(out, "WAVE");
    putTag(out, "LIST"); // a chunk readers must skip
    // The length counts 3 bytes but 4 follow. A reader that does not round odd lengths up to even
    // would look for the next tag one byte early and miss the format chunk.
    put32(out, 3);
    for (uint8_t b : {1, 2, 3, 0}) out.push_back(b); // odd length, padded
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, format);
    put16(out, channels);
    put32(out, rate);
    // Bytes per second: 22050 Hz, mono, 16 bits gives 22050 * 1 * 16 / 8 = 44100.
    put32(out, rate * channels * bits / 8);
    // Bytes per frame, one sample for each channel: 2 * 16 / 8 = 4 for 16-bit stereo.
    put16(out, static_cast<uint16_t>(channels * bits / 8));
    put16(out, bits);
    putTag(out, "data");
    put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Copies the floats' own bytes in the order the machine holds them, which matches the file format
// on a little-endian host.
std::vector<uint8_t> floatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> out;
    for (float v : values) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        for (uint8_t byte : b) out.push_back(byte);
    }
    return out;
}

// One sample format to decode. The expected samples are interleaved, so for stereo they run left,
// right, left, right.
struct WavCase {
    const char* name;
    uint16_t format, channels, bits;
    std::vector<uint8_t> data;
    std::vector<int16_t> expected;
};

class AudioWavTest : public RuntimeTest, public ::testing::WithParamInterface<WavCase> {};

// Wraps the case's raw bytes in a WAV file and compares the decoded samples exactly, with no
// tolerance, so the rounding of each conversion is fixed by the table below.
TEST_P(AudioWavTest, DecodesToSixteenBitSamples) {
    const WavCase& c = GetParam();
    const std::vector<uint8_t> file = wavFile(c.format, c.channels, 22050, c.bits, c.data);
    auto clip = AudioClip::fromWav("wav", file.data(), file.size());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->sampleRate(), 22050);
    EXPECT_EQ(clip->samples(), c.expected);
    // Length counts frames, not samples: the stereo case has 4 samples over 2 channels, so 2 /
    // 22050 s.
    EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.expected.size() / c.channels) / 22050.0f);
}

// How the expected values arise: 8-bit samples are unsigned around 128, so 255 gives (255 - 128) *
// 256 = 32512. The 24-bit sample 0x1234ff loses its lowest byte and gives 0x1234. Floats are
// scaled by 32767 after clamping to -1..1, so 0.5 gives 16383.5, rounded to 16384, and 3.0 gives
// 32767. In the stereo case 10 bytes at 4 per frame make 2 whole frames.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioWavTest,
    ::testing::Values(WavCase{"Pcm8", 1, 1, 8, {0, 128, 255}, {-32768, 0, 32512}},
                      WavCase{"Pcm16", 1, 1, 16, {0x00, 0x80, 0xff, 0x7f, 0x34, 0x12}, {-32768, 32767, 0x1234}},
                      WavCase{"Pcm24KeepsTopBits", 1, 1, 24, {0xff, 0x34, 0x12, 0x00, 0x00, 0x80}, {0x1234, -32768}},
                      WavCase{"Float32Clipped", 3, 1, 32, floatBytes({0.5f, -1.0f, 3.0f}), {16384, -32767, 32767}},
                      // A trailing half frame is dropped.
                      WavCase{"Stereo16", 1, 2, 16, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, {1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// A broken file and the reason it must be refused with. The error text is what follows the
// "AudioClip 'bad': " prefix in the log.
struct DamagedCase {
    const char* name;
    std::vector<uint8_t> file;
    const char* error;
};

// Takes the file by value, so the shared good file stays whole. A size beyond the file's end would
// pad it with zeros instead of cutting it.
std::vector<uint8_t> truncated(std::vector<uint8_t> file, size_t size) {
    file.resize(size);
    return file;
}

// Changes one byte of a copy, so calls can be nested to change several. The index is not checked
// and must lie inside the file.
std::vector<uint8_t> withByte(std::vector<uint8_t> file, size_t at, uint8_t value) {
    file[at] = value;
    return file;
}

// Two mono frames with the samples 1 and 2, 60 bytes in all. It must stay above the suite that
// edits copies of it, since globals in one file are set up from top to bottom.
const std::vector<uint8_t> kGoodWav = wavFile(1, 1, 22050, 16, {1, 0, 2, 0});
// Offsets in kGoodWav: the format chunk's body starts at 32.
constexpr size_t kFmtLength = 28, kChannels = 34, kRate = 36, kBits = 46;

class AudioDamagedWavTest : public RuntimeTest, public ::testing::WithParamInterface<DamagedCase> {};

// A refusal has two parts, a null clip and a logged reason. Checking the reason shows that the
// file failed at the intended check and not at an earlier one.
TEST_P(AudioDamagedWavTest, IsRefusedWithTheReason) {
    const DamagedCase& c = GetParam();
    EXPECT_EQ(AudioClip::fromWav("bad", c.file.data(), c.file.size()), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, std::string("AudioClip 'bad': ") + c.error)) << c.name;
}

// Each case spoils one thing. Cutting at 52 leaves the data tag without its length, and cutting at
// 24 stops just before the format chunk. Setting the second length byte to 0x7f turns 16 into
// 0x7f10 = 32528, far more than the 60 bytes there are. The rate 22050 is 0x5622, so clearing its
// two low bytes makes it 0.
INSTANTIATE_TEST_SUITE_P(
    Damaged, AudioDamagedWavTest,
    ::testing::Values(DamagedCase{"Empty", {}, "not a RIFF/WAVE file"},
                      DamagedCase{"NotRiff", withByte(kGoodWav, 0, 'X'), "not a RIFF/WAVE file"},
                      DamagedCase{"NoData", truncated(kGoodWav, 52), "no data chunk"},
                      DamagedCase{"NoFormat", truncated(kGoodWav, 24), "no format chunk"},
                      DamagedCase{"FormatLongerThanFile", withByte(kGoodWav, kFmtLength + 1, 0x7f),
                                  "truncated format chunk"},
                      DamagedCase{"SixChannels", withByte(kGoodWav, kChannels, 6),
                                  "6 channels (only mono and stereo are played)"},
                      DamagedCase{"ZeroRate", withByte(withByte(kGoodWav, kRate, 0), kRate + 1, 0),
                                  "sample rate 0 Hz is out of range"},
                      DamagedCase{"TwelveBits", withByte(kGoodWav, kBits, 12),
                                  "unsupported sample format 1 with 12 bits"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be opened gives an empty vector and no error, so callers must check the size
// themselves.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kTonePath = testing_support::testDataDir() + "/audio/tone440.ogg";

// Checks a lossy format by measuring the sound, since the decoded samples cannot be compared one
// by one as for WAV.
TEST_F(RuntimeTest, OggDecodesToItsTone) {
    auto clip = AudioClip::fromFile(kTonePath);
    ASSERT_NE(clip, nullptr);
    // The clip is named after the file, without its directory and extension.
    EXPECT_EQ(clip->name(), "tone440");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), 44100);
    EXPECT_NEAR(clip->length(), 1.0f, 0.01f);
    std::vector<float> mono(clip->samples().begin(), clip->samples().end());
    std::vector<float> asStereo;
    // channelStats is given interleaved stereo, so each mono sample is followed by a silent right
    // one. Dividing by 32768 brings the 16-bit range to -1..1.
    for (float s : mono) asStereo.insert(asStereo.end(), {s / 32768.0f, 0.0f});
    const auto stats = channelStats(asStereo, 0);
    // A sine crosses zero twice per cycle, so about 880 crossings in one second mean 440 Hz.
    EXPECT_NEAR(stats.zeroCrossings / 2.0 / clip->length(), 440.0, 5.0);
    // The RMS of a sine is its peak divided by the square root of 2, so a peak of 0.5 gives about
    // 0.354.
    EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), 0.03);
}

TEST_F(RuntimeTest, DamagedOggIsRefused) {
    const std::vector<uint8_t> good = readFile(kTonePath);
    // Shows that the file was found and is long enough for the 200-byte cut below, which would
    // otherwise read past its end.
    ASSERT_GT(good.size(), 1000u);
    // The start is intact, so this piece passes as an Ogg file and must fail later, when the
    // Vorbis stream is opened.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 200);
    EXPECT_EQ(AudioClip::fromOgg("cut", cut.data(), cut.size()), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "AudioClip 'cut': not a readable Vorbis stream"));
    std::vector<uint8_t> garbage(good.size(), 0x5a);
    // The right four opening bytes followed by noise: a check of the signature alone would let
    // this through.
    std::memcpy(garbage.data(), "OggS", 4);
    EXPECT_EQ(AudioClip::fromOgg("garbage", garbage.data(), garbage.size()), nullptr);
    // A sound WAV file given to the wrong decoder must be refused by its signature, with a
    // different reason from the cut file.
    EXPECT_EQ(AudioClip::fromOgg("wav", kGoodWav.data(), kGoodWav.size()), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "AudioClip 'wav': not an Ogg file"));
    // fromFile gives null both for a file that is not a sound and for a path that does not exist.
    EXPECT_EQ(AudioClip::fromFile(testing_support::testDataDir() + "/audio/TestTone.json"), nullptr);
    EXPECT_EQ(AudioClip::fromFile(testing_support::testDataDir() + "/audio/missing.wav"), nullptr);
}

namespace {

// An Ogg Vorbis file of silence, mono, encoded here: clips near the length
// limit are too large to commit.
std::vector<uint8_t> silentOgg(double seconds, int rate) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // The encoder refuses rates and channel counts it has no settings for. The empty result then
    // fails the caller's size check. Only info has been set up at this point, so only info is
    // cleared.
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.0f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet;
    // A page is written as its header followed by its body. Both point into memory owned by the
    // stream and are valid only until the next page is taken, so they are copied at once.
    const auto put = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    // A Vorbis stream must open with these three packets in this order. They are flushed before
    // any audio is added, because the first audio packet has to start on a new page.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    while (ogg_stream_flush(&stream, &page) != 0) put(page);
    // 599 s at 8000 Hz is 4,792,000 frames, fed below as 1169 chunks of 4096 and a last one of
    // 3776.
    auto frames = static_cast<long long>(seconds * rate);
    constexpr int kChunk = 4096;
    // Each round hands over one chunk and then drains all that the encoder has ready. After the
    // last chunk one more round with n = 0 marks the end of the stream.
    for (bool ended = false; !ended;) {
        const int n = static_cast<int>(std::min<long long>(frames, kChunk));
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            // The encoder's buffer is not promised to be zeroed, so silence has to be written.
            // With one channel only buffer[0] exists.
            std::memset(buffer[0], 0, sizeof(float) * static_cast<size_t>(n));
        }
        vorbis_analysis_wrote(&dsp, n); // 0 ends the stream
        frames -= n;
        // One chunk may complete several blocks or none, as the encoder gathers samples until a
        // block is full.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here: the block goes through the bitrate manager, which hands out
            // the packets in the loop below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // Gives a page only once enough data has gathered, so packets may stay in the
                // stream for a later round or for the final flush.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    put(page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // Leaves the loop once the end has been marked, even if no last page came out above. The
        // flush below writes what remains.
        if (n == 0) ended = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0) put(page);
    // Cleared in reverse order of set-up: the block refers to dsp and dsp to info, so info goes
    // last. The page and packets own no memory and need no clearing.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace

// Ten minutes is the longest clip: a file just under it decodes whole, one
// just over it is refused before its samples are decoded.
TEST_F(RuntimeTest, OggClipsAreDecodedUpToTenMinutes) {
    constexpr int kRate = 8000; // Hz, the encoder's lowest
    struct Case {
        double seconds;
        bool decodes;
    };
    // The two lengths lie one second on either side of the limit of 600 s.
    for (const Case c : {Case{599.0, true}, Case{601.0, false}}) {
        SCOPED_TRACE(c.seconds);
        const std::vector<uint8_t> file = silentOgg(c.seconds, kRate);
        // An encoder failure gives an empty file, which fromOgg would refuse as well. Without this
        // check the 601 s case could pass for the wrong reason.
        ASSERT_GT(file.size(), 1000u);
        const auto clip = AudioClip::fromOgg("long", file.data(), file.size());
        if (c.decodes) {
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->sampleRate(), kRate);
            // 0.1 s is 800 frames at this rate, so a clip cut short by more than that would fail.
            EXPECT_NEAR(clip->length(), c.seconds, 0.1);
        } else {
            EXPECT_EQ(clip, nullptr);
            EXPECT_TRUE(log.contains(LogLevel::Error, "AudioClip 'long': clip of 601 s is longer than 600 s"));
        }
    }
}

// Resources read from the test data, or from the game's own data.
class AudioDataTest : public RuntimeTest {
protected:
    // Virtual so that a derived fixture can point the same set-up at other data.
    virtual std::string dataRoot() const { return testing_support::testDataDir(); }
    // The current root is saved before it is replaced, and dataRoot() is called virtually, so the
    // derived fixture's directory is the one used.
    void SetUp() override {
        RuntimeTest::SetUp();
        m_previousRoot = Resources::dataRoot();
        Resources::setDataRoot(dataRoot());
    }
    // The data root is static and outlives the fixture, so the previous one is put back after the
    // resources have been reset.
    void TearDown() override {
        RuntimeTest::TearDown();
        Resources::reset();
        Resources::setDataRoot(m_previousRoot);
    }

private:
    std::string m_previousRoot;
};

// Covers both kinds of clip asset, one backed by a sound file and one made by a generator, and an
// asset whose file path is refused.
TEST_F(AudioDataTest, ClipAssetsComeFromFilesOrGenerators) {
    AudioClip* tone = AudioClip::load("TestTone");
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->sampleRate(), 44100);
    EXPECT_FALSE(tone->empty());
    AudioClip* horn = AudioClip::load("TestHorn");
    ASSERT_NE(horn, nullptr);
    EXPECT_NEAR(horn->length(), 0.5f, 0.001f);
    // Generated clips have no file to take a rate from; they use the synthesiser's own.
    EXPECT_EQ(horn->sampleRate(), audio::kSynthRate);

    // A data file may not reach outside the data directory.
    AudioClip* escape = AudioClip::load("TestEscape");
    // The asset itself loads, so the pointer is not null, but its samples were refused and the
    // clip is empty. fromFile, in contrast, gives null on failure.
    ASSERT_NE(escape, nullptr);
    EXPECT_TRUE(escape->empty());
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "AudioClip 'TestEscape': file '../../CMakeLists.txt' is outside the data directory"));
}

// Checks that parent links are built by name and that the chain values are available on a nested
// group.
TEST_F(AudioDataTest, MixerAssetBuildsItsGroupTree) {
    AudioMixer* mixer = AudioMixer::load("TestMixer");
    ASSERT_NE(mixer, nullptr);
    AudioMixerGroup* engines = mixer->findGroup("Engines");
    ASSERT_NE(engines, nullptr);
    EXPECT_EQ(engines->parent(), mixer->findGroup("Cars"));
    EXPECT_FLOAT_EQ(engines->chainVolume(), 0.4f);
    EXPECT_FLOAT_EQ(engines->chainLowpass(), 4000.0f);
    EXPECT_FLOAT_EQ(engines->chainHighpass(), 80.0f);
    // A parent has to be listed before its children. An unknown parent costs the group its place
    // in the tree, not its existence: it is kept under the master group.
    EXPECT_EQ(mixer->findGroup("Orphan")->parent(), &mixer->master());
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "AudioMixer 'TestMixer': group 'Orphan' has no parent 'Nowhere' before it; it goes under Master"));
}

TEST_F(AudioDataTest, SourceFieldsLoadAndCloneWithClipAndGroup) {
    // The clip is named with a leading @, and the output as mixer asset, slash, group.
    const Json description = Json::parse(R"({"name": "Car", "components": [{"type": "AudioSource",
        "clip": "@TestHorn", "output": "TestMixer/Engines", "volume": 0.7, "pitch": 1.5, "loop": true,
        "playOnAwake": false, "priority": 10, "spatialBlend": 1, "minDistance": 5, "maxDistance": 60,
        "rolloffMode": "Linear", "dopplerLevel": 0.5, "ignoreListenerPause": true}]})");
    std::unique_ptr<Object> tree = Resources::buildTree(description, "inline");
    ASSERT_NE(tree, nullptr);
    // The checks below read the copy and not the loaded tree, so a field lost either in loading or
    // in cloning fails the test.
    Object* copy = instantiate(*tree);
    auto* s = copy->getComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    // Compares addresses: the copied source must share the one loaded clip and not hold a
    // duplicate. The mixer group is checked in the same way.
    EXPECT_EQ(s->clip.get(), AudioClip::load("TestHorn"));
    EXPECT_EQ(s->outputAudioMixerGroup.get(), AudioMixer::load("TestMixer")->findGroup("Engines"));
    EXPECT_FLOAT_EQ(s->volume, 0.7f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    EXPECT_TRUE(s->loop);
    EXPECT_FALSE(s->playOnAwake);
    EXPECT_EQ(s->priority, 10);
    EXPECT_FLOAT_EQ(s->maxDistance, 60.0f);
    EXPECT_EQ(s->rolloffMode, AudioRolloffMode::Linear);
    EXPECT_TRUE(s->ignoreListenerPause);
}

// Reuses the set-up and clean-up of AudioDataTest and only swaps the directory for the game's own
// data.
class GameAudioDataTest : public AudioDataTest {
protected:
    std::string dataRoot() const override { return GAME_DEFAULT_DATA_DIR; }
};

// Adds a clip name as parameter. Tests without one stay on GameAudioDataTest, because reading a
// parameter in a plain test is an error.
class AudioGameDataTest : public GameAudioDataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AudioGameDataTest, CarSoundLoadsWithoutAnError) {
    AudioClip* clip = AudioClip::load(GetParam());
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->length(), 0.5f);
    // A clip can load as an empty but non-null object, so the log is checked as well, and warnings
    // count as failures too.
    EXPECT_EQ(log.count(LogLevel::Error) + log.count(LogLevel::Warning), 0u);
}

// One test per clip name, so a failure points at a single sound. No name function is given, so the
// tests are numbered from 0 to 11.
INSTANTIATE_TEST_SUITE_P(CarSounds, AudioGameDataTest,
                         ::testing::Values("EngineIdleOn", "EngineIdleOff", "EngineLowOn", "EngineLowOff",
                                           "EngineMedOn", "EngineMedOff", "EngineHighOn", "EngineHighOff",
                                           "SkidAsphalt", "SkidGrass", "SkidSand", "HornCar"));

// The vehicle settings and ground materials name their sounds; every name must be a clip.
TEST_F(GameAudioDataTest, SoundsNamedByTheVehicleDataExist) {
    const Json* settings = Resources::loadJson("VEKO_Settings");
    const Json* grounds = Resources::loadJson("VEKO_GroundMaterials");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(grounds, nullptr);
    std::vector<std::string> names;
    // Picks settings by key: any key containing "Clip" with a non-empty string counts as a sound.
    // A blank string means that no sound is set and is skipped.
    for (const auto& [key, value] : settings->items())
        if (key.find("Clip") != std::string::npos && value.is_string() && !value.get<std::string>().empty())
            names.push_back(value.get<std::string>());
    // A ground may leave out its sound, but the "frictions" list itself must be there.
    for (const Json& ground : (*grounds)["frictions"])
        if (ground.contains("groundSound")) names.push_back(ground["groundSound"].get<std::string>());
    // Guards against an empty search: if the keys were renamed, the loop below would check nothing
    // and still pass.
    EXPECT_GE(names.size(), 11u);
    // Does not stop at the first failure, so one run lists all missing names.
    for (const std::string& name : names) EXPECT_NE(AudioClip::load(name), nullptr) << name;
    const std::string mixerGroup = (*settings)["audioMixer"].get<std::string>();
    // Splits at the first slash: "A/B" gives mixer "A" and group "B". Without a slash, find
    // returns npos and npos + 1 wraps to 0, so the whole text serves as both names.
    const size_t slash = mixerGroup.find('/');
    AudioMixer* mixer = AudioMixer::load(mixerGroup.substr(0, slash));
    ASSERT_NE(mixer, nullptr);
    EXPECT_NE(mixer->findGroup(mixerGroup.substr(slash + 1)), nullptr);
}

TEST_F(GameAudioDataTest, GameMixerHasTheVehicleAndInterfaceGroups) {
    AudioMixer* mixer = AudioMixer::load("GameMixer");
    ASSERT_NE(mixer, nullptr);
    for (const char* group : {"Vehicles", "Interface"}) {
        // Stops on a missing group, since the next line uses the pointer.
        ASSERT_NE(mixer->findGroup(group), nullptr) << group;
        EXPECT_EQ(mixer->findGroup(group)->parent(), &mixer->master());
    }
}

// Energy of one frequency in a mono clip (Goertzel), per sample.
double toneEnergy(const AudioClip& clip, double hz) {
    // The phase step per sample in radians, 2 * pi * hz / rate.
    const double w = 2.0 * M_PI * hz / clip.sampleRate();
    const double k = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    // A resonator tuned to hz: input at that frequency builds up in s1 and s2, while other
    // frequencies largely cancel over the clip.
    for (int16_t v : clip.samples()) {
        const double s = v / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double n = static_cast<double>(clip.samples().size());
    // The squared magnitude over n squared, so clips of different length can be compared. A steady
    // sine of peak A gives about A * A / 4, for example 0.0625 for a peak of 0.5. An empty clip
    // gives NaN, which fails every comparison.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n);
}

// The jump across the loop point, against the largest jump inside the clip.
double seamRatio(const AudioClip& clip) {
    const auto& s = clip.samples();
    // Starts at 1 so that a clip of constant value does not divide by zero.
    int largest = 1;
    for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    // In a loop the last sample is followed by the first. Below 1 the seam is smaller than the
    // steepest step inside the clip, so it does not stand out as a click. The clip must not be
    // empty.
    return std::abs(s.front() - s.back()) / static_cast<double>(largest);
}

TEST_F(RuntimeTest, SynthesisedCarSoundsCarryTheirNotesAndLoopCleanly) {
    // One second holds a whole number of cycles at 50, 75, 100 and 200 Hz, so the energy measured
    // at one of these does not leak into another.
    auto engineOn = audio::engineNote("on", 50.0f, true, 1.0f);
    auto engineOff = audio::engineNote("off", 50.0f, false, 1.0f);
    auto squeal = audio::tyreNoise("squeal", 1400.0f, 1.0f);
    auto horn = audio::horn("horn", 400.0f, 0.5f);
    for (const AudioClip* c : {engineOn.get(), engineOff.get(), squeal.get()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->channels(), 1);
        EXPECT_LT(seamRatio(*c), 1.0) << c->name();
    }
    // The note and its harmonics, well above the gaps between them.
    EXPECT_GT(toneEnergy(*engineOn, 50.0), 20 * toneEnergy(*engineOn, 75.0));
    // 75 Hz lies halfway between the first two harmonics. Twenty times the energy is about 13 dB.
    EXPECT_GT(toneEnergy(*engineOn, 100.0), 20 * toneEnergy(*engineOn, 75.0));
    // Off throttle is duller: less of the upper harmonics against the fundamental.
    EXPECT_LT(toneEnergy(*engineOff, 200.0) / toneEnergy(*engineOff, 50.0),
              0.5 * toneEnergy(*engineOn, 200.0) / toneEnergy(*engineOn, 50.0));
    // The squeal is noise and not a pure note, so it is only checked to be far stronger at its
    // centre than well below it.
    EXPECT_GT(toneEnergy(*squeal, 1400.0), 20 * toneEnergy(*squeal, 300.0));
    // Both horn tones, a major third apart.
    EXPECT_GT(toneEnergy(*horn, 400.0), 20 * toneEnergy(*horn, 300.0));
    // The second tone is 5/4 of the first: 400 * 1.25 = 500 Hz.
    EXPECT_GT(toneEnergy(*horn, 500.0), 20 * toneEnergy(*horn, 300.0));
    // Deterministic, and refused for an unknown generator.
    EXPECT_EQ(audio::engineNote("again", 50.0f, true, 1.0f)->samples(), engineOn->samples());
    EXPECT_EQ(audio::generate("whistle", "x", 1.0f, 1.0f), nullptr);
}

TEST_F(RuntimeTest, SynthesisedSirenSweepsItsToneAndLoopsCleanly) {
    auto siren = audio::siren("siren", 600.0f, 4.0f);
    ASSERT_NE(siren, nullptr);
    EXPECT_LT(seamRatio(*siren), 1.0);
    // Both ends of the sweep are heard, nothing far below it.
    EXPECT_GT(toneEnergy(*siren, 620.0), 20 * toneEnergy(*siren, 200.0));
    // Energy is averaged over the whole clip and a sweep spends only part of it near each
    // frequency, so the levels are compared with one outside the sweep and not with a fixed value.
    EXPECT_GT(toneEnergy(*siren, 1000.0), 20 * toneEnergy(*siren, 200.0));
    // A pop dies away within each burst.
    auto pop = audio::exhaustPop("pop", 180.0f, 0.3f);
    ASSERT_NE(pop, nullptr);
    const auto& s = pop->samples();
    // The clip is treated as three equal bursts, and only the first is measured: 0.1 s of the 0.3
    // s.
    const size_t burst = s.size() / 3;
    double head = 0.0, tail = 0.0;
    // Compares the first fifth of the burst with its last fifth. Both sums cover burst / 5
    // samples, so they can be compared without dividing.
    for (size_t i = 0; i < burst / 5; ++i) head += std::abs(s[i]);
    for (size_t i = burst - burst / 5; i < burst; ++i) tail += std::abs(s[i]);
    EXPECT_GT(head, 10 * tail);
}

} // namespace
