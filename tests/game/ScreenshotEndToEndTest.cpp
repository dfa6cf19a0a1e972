// End to end: the game binary runs the scripted demo offscreen and writes a
// screenshot; the car's body colour is near the centre, the sky above and
// the ground below. Colours are compared by hue and saturation, not by
// value, so lighting and Mesa versions do not matter.

#include "GameTest.h"

#include "Data Assets/VEKO_DemoVehicles.h"

#include "platform/core/Object.h"
#include "platform/render/Render.h"
#include "platform/scene/Scenes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr int kWidth = 320;  // pixels
constexpr int kHeight = 180; // pixels

// Colour with its largest channel scaled to 1: the hue and saturation.
Color chroma(const Color& c) {
    const float top = std::max({c.r, c.g, c.b, 1e-3f});
    return {c.r / top, c.g / top, c.b / top};
}
bool sameChroma(const Color& a, const Color& b, float tolerance) {
    const Color x = chroma(a), y = chroma(b);
    return std::abs(x.r - y.r) < tolerance && std::abs(x.g - y.g) < tolerance && std::abs(x.b - y.b) < tolerance;
}
bool sameColour(const Color& a, const Color& b, float tolerance) {
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
}

// The colour a material tints with: its shader's colour property.
Color tint(const Material& material) {
    const Shader* shader = material.shader();
    return material.getColor(shader && !shader->colorProperty.empty() ? shader->colorProperty : "_Color");
}

// The material of the biggest mesh under an object.
const Material* biggestMaterial(const Object& root) {
    const MeshRenderer* best = nullptr;
    float bestVolume = -1.0f;
    for (const MeshRenderer* r : const_cast<Object&>(root).getComponentsInChildren<MeshRenderer>(true)) {
        const Mesh* mesh = r->mesh();
        if (!mesh || !r->sharedMaterial()) continue;
        const Vec3 size = mesh->bounds().size();
        const float volume = size.x * size.y * size.z;
        if (volume > bestVolume) {
            bestVolume = volume;
            best = r;
        }
    }
    return best ? best->sharedMaterial() : nullptr;
}

class ScreenshotEndToEndTest : public game_test::GameTest {};

TEST_F(ScreenshotEndToEndTest, CarIsAtTheCentreWithSkyAboveAndGroundBelow) {
    ASSERT_TRUE(Scenes::loadImmediate("Demo"));
    const VEKO_DemoVehicles* demo = VEKO_DemoVehicles::Instance();
    ASSERT_TRUE(demo && !demo->vehicles.empty() && demo->vehicles.front().get());
    const Material* body = biggestMaterial(*demo->vehicles.front().get());
    ASSERT_NE(body, nullptr) << "the demo car has no visual body in its data";
    // A coloured body: a grey one could not be told from the road.
    ASSERT_FALSE(sameChroma(tint(*body), Color::white(), 0.3f));
    const Object* groundObject = runtime->findByName("Ground");
    ASSERT_NE(groundObject, nullptr);
    const Material* ground = biggestMaterial(*groundObject);
    ASSERT_NE(ground, nullptr);
    const Camera* view = Camera::main();
    const Color sky = view ? view->backgroundColor : Camera().backgroundColor; // the player camera's clear colour

    const std::filesystem::path exe = std::filesystem::path(TEST_HELPER_EXE).parent_path() / "drivegame";
    const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "drive_screenshot.png";
    std::filesystem::remove(out);
    std::ostringstream command; // streamed: GCC 12 warns falsely on literal + string here
    command << '"' << exe.string() << "\" --data \"" << GAME_DEFAULT_DATA_DIR << "\" --screenshot \"" << out.string()
            << "\" --seconds 3 --size " << kWidth << 'x' << kHeight << " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.str().c_str()), 0) << command.str();

    std::ifstream file(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Texture2D picture(1, 1);
    ASSERT_TRUE(picture.loadImage(bytes));
    ASSERT_EQ(picture.width(), kWidth);
    ASSERT_EQ(picture.height(), kHeight);

    // Shares of a region (fractions of the picture, y from the bottom) that match.
    const auto share = [&](float x0, float x1, float y0, float y1, const auto& matches) {
        int hit = 0, all = 0;
        for (int y = static_cast<int>(y0 * kHeight); y < static_cast<int>(y1 * kHeight); ++y)
            for (int x = static_cast<int>(x0 * kWidth); x < static_cast<int>(x1 * kWidth); ++x, ++all)
                hit += matches(picture.getPixel(x, y)) ? 1 : 0;
        return all ? static_cast<float>(hit) / static_cast<float>(all) : 0.0f;
    };
    const float bodyNearCentre =
        share(0.4f, 0.6f, 0.3f, 0.6f, [&](const Color& c) { return sameChroma(c, tint(*body), 0.15f); });
    // Beside the HUD: its buttons run down the left edge, its dashboard sits in the top right corner.
    const float skyAbove = share(0.3f, 0.62f, 0.85f, 1.0f, [&](const Color& c) { return sameColour(c, sky, 0.03f); });
    const float groundBelow = share(0.0f, 0.3f, 0.0f, 0.12f, [&](const Color& c) {
        return sameChroma(c, tint(*ground), 0.15f) && !sameColour(c, sky, 0.05f);
    });
    EXPECT_GT(bodyNearCentre, 0.2f);
    EXPECT_GT(skyAbove, 0.95f);
    EXPECT_GT(groundBelow, 0.9f);
}

} // namespace
