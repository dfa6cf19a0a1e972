// Textures: PNG and JPEG decoding into bottom-up RGBA rows, loading by name,
// sampling, and the render-texture life cycle; every edit bumps the version
// a GPU mirror watches.

#include "TestRuntime.h"

#include "platform/data/Resources.h"
#include "platform/render/Texture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Feeds encoded images, pixel writes and size changes to Texture2D and RenderTexture and checks
// the pixels, the version counter and the logged errors that follow. Images come from test files
// through readBytes or from pngHeader, which builds just enough of a PNG to claim a size, and both
// end up in loadImage. Several tests note version() first and compare it afterwards: a refused
// image has to leave it alone, an accepted one has to raise it. Textures loaded by name and the
// data root are static state, so the fixture puts both back after a test.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RenderTextureTest : public testing_support::RuntimeTest {
protected:
    // Both resets undo static state that would otherwise leak into the next test, which could then
    // be handed a texture loaded from the test data folder.
    void TearDown() override {
        Texture2D::resetLoaded();
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        RuntimeTest::TearDown();
    }
    static std::string image(const std::string& file) { return testing_support::testDataDir() + "/images/" + file; }
};

// JPEG is lossy, so colours are compared within an inclusive tolerance: with 4, an expected 200
// accepts 196 to 204. Alpha is not looked at; a caller that cares checks it separately.
bool near(const Color32& c, int r, int g, int b, int tolerance) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

TEST_F(RenderTextureTest, APngDecodesIntoRowsFromTheBottomUp) {
    Texture2D t(1, 1);
    const uint64_t version = t.version();
    ASSERT_TRUE(t.loadImage(readBytes(image("Pixels4x2.png"))));
    EXPECT_GT(t.version(), version);
    ASSERT_EQ(t.width(), 4);
    ASSERT_EQ(t.height(), 2);
    struct Row {
        int x, y;
        Color32 expected;
    };
    // y counts from the bottom, so the entries with y = 1 are the upper row of the picture. The
    // last two carry alpha 0 and 128, which a decoder that drops alpha would get wrong.
    const Row rows[] = {{0, 1, {255, 0, 0, 255}},   {1, 1, {0, 255, 0, 255}},     {2, 1, {0, 0, 255, 255}},
                        {3, 1, {255, 255, 255, 255}}, {0, 0, {0, 0, 0, 255}},    {1, 0, {255, 128, 0, 255}},
                        {2, 0, {0, 0, 0, 0}},         {3, 0, {128, 128, 128, 128}}};
    for (const Row& r : rows) EXPECT_EQ(t.getPixel32(r.x, r.y), r.expected) << r.x << "," << r.y;
}

TEST_F(RenderTextureTest, AJpegDecodesToItsColours) {
    Texture2D t(1, 1);
    ASSERT_TRUE(t.loadImage(readBytes(image("TwoBlocks.jpg"))));
    ASSERT_EQ(t.width(), 16);
    ASSERT_EQ(t.height(), 8);
    // x = 3 and x = 12 lie well inside the left and right halves of the 16 pixel row, away from
    // the seam where compression mixes the two colours.
    EXPECT_TRUE(near(t.getPixel32(3, 4), 200, 40, 40, 4));
    EXPECT_TRUE(near(t.getPixel32(12, 4), 30, 90, 220, 4));
    // JPEG stores no alpha, so the decoder has to fill in 255.
    EXPECT_EQ(t.getPixel32(12, 4).a, 255);
}

TEST_F(RenderTextureTest, BytesThatAreNoImageLeaveTheTextureAsItWas) {
    Texture2D t(2, 2);
    t.setName("Wrap");
    t.fill(Color::red());
    const uint64_t version = t.version();
    std::vector<uint8_t> png = readBytes(image("Pixels4x2.png"));
    // The third input is a real PNG cut at 40 bytes: signature (8) and header chunk (25) are
    // whole, so its 4x2 size is readable but its pixels are not. The texture must not be resized
    // before decoding has succeeded.
    const std::vector<std::vector<uint8_t>> bad = {
        {}, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, std::vector<uint8_t>(png.begin(), png.begin() + 40)};
    for (const auto& bytes : bad) {
        EXPECT_FALSE(t.loadImage(bytes));
        EXPECT_EQ(t.width(), 2);
        EXPECT_EQ(t.getPixel32(1, 1), toColor32(Color::red()));
    }
    EXPECT_EQ(t.version(), version);
    EXPECT_EQ(log.count(LogLevel::Error), bad.size());
    EXPECT_TRUE(log.contains(LogLevel::Error, "Texture 'Wrap': cannot read image (no image data)"));
}

// A PNG header alone, claiming a size (no pixel data follows).
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers are big-endian: 9000 is 0x2328 and is written as 00 00 23 28.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace 0. With the two
    // sizes that makes the 13 bytes announced in the chunk length.
    b.insert(b.end(), {8, 6, 0, 0, 0});
    uint32_t crc = 0xFFFFFFFFu; // over the chunk type and data
    // Index 12 skips the 8 signature bytes and the 4 length bytes, which the checksum does not
    // cover.
    for (size_t i = 12; i < b.size(); ++i) {
        crc ^= b[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(crc >> shift));
    return b;
}

TEST_F(RenderTextureTest, AnImageClaimingAHugeSizeIsRefusedBeforeDecoding) {
    Texture2D t(2, 2);
    t.setName("Wrap");
    EXPECT_FALSE(t.loadImage(pngHeader(20000, 20000)));
    EXPECT_FALSE(t.loadImage(pngHeader(9000, 9000))) << "each side fits, the total does not";
    // This image has only 16385 pixels, so nothing but a limit on a single side can refuse it,
    // while 9000x9000 is refused for its 81 million pixels.
    EXPECT_FALSE(t.loadImage(pngHeader(1, 16385)));
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(log.count(LogLevel::Error), 3u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Texture 'Wrap': cannot read image (image size 9000x9000 out of range)"));
}

TEST_F(RenderTextureTest, TexturesLoadByNameFromTheDataOnce) {
    Resources::setDataRoot(testing_support::testDataDir());
    Texture2D* t = Texture2D::load("Pixels4x2");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), "Pixels4x2");
    EXPECT_EQ(Texture2D::load("Pixels4x2"), t);
    ASSERT_NE(Texture2D::load("TwoBlocks"), nullptr) << "jpg files count too";
    // Two of these names spell a path to the image that loads by its bare name above, so they fail
    // for being paths and not for a missing file.
    for (const char* name : {"NoSuchImage", "../images/Pixels4x2", "images/Pixels4x2", ""}) {
        EXPECT_EQ(Texture2D::load(name), nullptr) << name;
    }
    EXPECT_EQ(log.count(LogLevel::Error), 4u) << "a name is never a path";
}

TEST_F(RenderTextureTest, SamplingWrapsOrClampsAndWritesBumpTheVersion) {
    Texture2D t(2, 1, false);
    t.setPixel(0, 0, Color::black());
    t.setPixel(1, 0, Color::white());
    t.setPixel(5, 0, Color::red()); // outside: ignored
    EXPECT_EQ(t.getPixel32(1, 0), toColor32(Color::white()));
    struct Row {
        TextureWrapMode mode;
        float u;
        float expected; // red channel
    };
    // On a texture two wide, u lands at texel position u * 2 - 0.5, so 0.25 and 0.75 hit the
    // centres and 0.5 blends them equally. Repeat at 0.0 gives -0.5, halfway between the wrapped
    // white texel and the black one. Mirror folds 1.25 back to 0.75, which is white.
    const Row rows[] = {{TextureWrapMode::Clamp, 0.25f, 0.0f},   {TextureWrapMode::Clamp, 0.75f, 1.0f},
                        {TextureWrapMode::Clamp, 0.5f, 0.5f},    {TextureWrapMode::Clamp, 1.5f, 1.0f},
                        {TextureWrapMode::Repeat, 1.25f, 0.0f},  {TextureWrapMode::Repeat, 0.0f, 0.5f},
                        {TextureWrapMode::Mirror, 1.25f, 1.0f}};
    for (const Row& r : rows) {
        t.setWrapMode(r.mode);
        EXPECT_NEAR(t.getPixelBilinear(r.u, 0.5f).r, r.expected, 1e-3f) << static_cast<int>(r.mode) << " u " << r.u;
    }
    const uint64_t v = t.version();
    // No pixel changes here, yet the version must rise, or a mirror would go on sampling with the
    // old filter.
    t.setFilterMode(FilterMode::Point);
    EXPECT_GT(t.version(), v);
    const std::vector<Color32> wrongSize(3);
    t.setPixels32(wrongSize);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
}

TEST_F(RenderTextureTest, ARenderTextureResizesOnlyWhileReleased) {
    RenderTexture rt(320, 200, 16);
    EXPECT_EQ(rt.depth(), 16);
    EXPECT_FALSE(rt.isCreated());
    rt.setSize(640, 360);
    EXPECT_EQ(rt.width(), 640);
    ASSERT_TRUE(rt.create());
    const uint64_t created = rt.version();
    // Refused with one error and no version change, so a mirror has no reason to rebuild the
    // target.
    rt.setSize(1280, 720);
    EXPECT_EQ(rt.width(), 640) << "a created target keeps its size";
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_EQ(rt.version(), created);
    rt.release();
    rt.setSize(1280, 720);
    rt.create();
    EXPECT_EQ(rt.width(), 1280);
    EXPECT_EQ(rt.height(), 720);
    EXPECT_GT(rt.version(), created);
    // A count of 3 is not kept: it reads back as 2.
    rt.setAntiAliasing(3);
    EXPECT_EQ(rt.antiAliasing(), 2);
}

} // namespace
