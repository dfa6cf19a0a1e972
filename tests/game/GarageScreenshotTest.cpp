// The garage as the player sees it, drawn offscreen at 1280 x 720: the
// showcase car on the turntable between the information column and the
// buy button, the body-colour picker repainting the car as its sliders move,
// and the engine upgrade dialog. With GARAGE_SCREENSHOT_DIR set, the three
// pictures are written there (tools/make_garage_screenshots.sh writes the
// README's).

#include "MenuRoadTest.h"

#include "Camera/VEKO_CameraCarSelection.h"
#include "Demo/VEKO_CarSelectionExample.h"
#include "UI/VEKO_UI_FileChooser.h"

#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/ui/Slider.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace platform;

namespace {

constexpr int kWidth = 1280; // pixels
constexpr int kHeight = 720; // pixels

// Share of pixels in a rectangle (fractions of the picture) for which test holds.
template <class Test>
float Share(const Image& image, float x0, float y0, float x1, float y1, Test test) {
    int hits = 0, total = 0;
    for (int y = static_cast<int>(y0 * image.height); y < static_cast<int>(y1 * image.height); ++y)
        for (int x = static_cast<int>(x0 * image.width); x < static_cast<int>(x1 * image.width); ++x, ++total)
            if (test(image.pixel(x, y))) ++hits;
    return total ? static_cast<float>(hits) / static_cast<float>(total) : 0.0f;
}

bool Reddish(const Color& c) { return c.r > 0.35f && c.r > 2.0f * c.g && c.r > 2.0f * c.b; }
bool Bluish(const Color& c) { return c.b > 0.3f && c.b > 1.6f * c.r && c.b > 1.2f * c.g; }
bool PanelDark(const Color& c) { return c.r < 0.16f && c.g < 0.18f && c.b < 0.22f; }

class GarageScreenshotTest : public game_test::MenuRoadTest {
protected:
    void SetUp() override {
        MenuRoadTest::SetUp();
        context = OffscreenContext::create(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(renderer.init());
        Screen::setSize(kWidth, kHeight);
    }
    Image Draw(const char* file) {
        renderer.render(*context);
        Image image = context->readPixels();
        // The window shows the colour only; a paint's alpha must not make the picture see-through.
        for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
        if (const char* dir = std::getenv("GARAGE_SCREENSHOT_DIR")) image.writePng(std::string(dir) + "/" + file);
        return image;
    }
    std::unique_ptr<OffscreenContext> context;
    SceneRenderer renderer;
};

TEST_F(GarageScreenshotTest, TheCarOnTheTurntableThePaintPickerAndTheUpgradeDialog) {
    KeyValueStore::current().setInt("AllCoins", 12500);
    ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
    runtime->tick(kFrame);
    Tap("GarageButton");
    for (int i = 0; i < 5; ++i) runtime->tick(kFrame);
    auto* garage = runtime->findFirstOfType<VEKO_CarSelectionExample>(true);
    ASSERT_NE(garage, nullptr);

    const Image shown = Draw("garage.png");
    // The red hatchback in the middle, the information column dark on the left.
    EXPECT_GT(Share(shown, 0.36f, 0.4f, 0.6f, 0.62f, Reddish), 0.15f);
    EXPECT_GT(Share(shown, 0.03f, 0.3f, 0.25f, 0.6f, PanelDark), 0.6f);

    Tap("CustomizeButton");
    Tap("VisualTab");
    Tap("BodyColourButton");
    garage->hueSlider->setValue(0.62f);
    garage->saturationSlider->setValue(0.9f);
    garage->valueSlider->setValue(0.85f);
    runtime->tick(kFrame);
    const Image painted = Draw("garage_paint.png");
    EXPECT_GT(Share(painted, 0.36f, 0.4f, 0.6f, 0.62f, Bluish), 0.15f); // previewed blue
    EXPECT_LT(Share(painted, 0.36f, 0.4f, 0.6f, 0.62f, Reddish), 0.02f);

    garage->GoToColorBack();
    Tap("PerformanceTab");
    Tap("Open"); // the engine row's UPGRADE, the first of its name
    runtime->tick(kFrame);
    ASSERT_TRUE(Shown("EnginePanel"));
    const Image upgrade = Draw("garage_upgrade.png");
    EXPECT_GT(Share(upgrade, 0.42f, 0.4f, 0.58f, 0.6f, PanelDark), 0.5f); // the dialog over the car
    EXPECT_GT(Share(shown, 0.42f, 0.45f, 0.58f, 0.6f, Reddish) - Share(upgrade, 0.42f, 0.45f, 0.58f, 0.6f, Reddish),
              0.1f);
}

bool Greenish(const Color& c) { return c.g > 0.3f && c.g > 1.6f * c.r && c.g > 1.3f * c.b; }

// A two-colour picture chosen from a folder shows on the car's body; the orbit
// camera meanwhile turns the car round to another side.
TEST_F(GarageScreenshotTest, AWrapPictureFromAFolderShowsOnTheCarAsTheCameraOrbits) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("garage_wrap_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    Image picture;
    picture.width = picture.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool stripe = (x / 8) % 2 == 0;
            for (uint8_t v : {uint8_t(stripe ? 30 : 240), uint8_t(stripe ? 200 : 240), uint8_t(stripe ? 60 : 240),
                              uint8_t(255)})
                picture.rgba.push_back(v);
        }
    ASSERT_TRUE(picture.writePng((folder / "stripes.png").string()));
    VEKO_UI_FileChooser::SetPicturesFolder(folder.string());

    ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
    runtime->tick(kFrame);
    Tap("GarageButton");
    auto* orbit = runtime->findFirstOfType<VEKO_CameraCarSelection>(true);
    ASSERT_NE(orbit, nullptr);
    const Image front = Draw("garage_orbit_start.png");
    orbit->x = 115.0f; // turned round to the car's side, and zoomed in
    orbit->distance = 3.8f;
    runtime->tick(kFrame);
    const Image turned = Draw("garage_orbit.png");
    EXPECT_LT(Share(turned, 0.3f, 0.35f, 0.7f, 0.7f, Greenish), 0.01f);
    // Nearer and from the side, the red body (lit or in shade) spans more of the middle than from the start.
    auto warm = [](const Color& c) { return c.r > c.g + 0.15f && c.r > c.b + 0.15f; };
    EXPECT_GT(Share(turned, 0.25f, 0.4f, 0.75f, 0.55f, warm), Share(front, 0.25f, 0.4f, 0.75f, 0.55f, warm) + 0.15f);

    Tap("CustomizeButton");
    Tap("WrapTab");
    Tap("ChoosePictureButton");
    ASSERT_TRUE(Shown("PictureChooser"));
    const Image chooser = Draw("garage_chooser.png");
    EXPECT_GT(Share(chooser, 0.3f, 0.3f, 0.7f, 0.7f, PanelDark), 0.5f); // the chooser over the car
    Tap("File0");
    EXPECT_FALSE(Shown("PictureChooser"));
    orbit->x = 35.0f; // a three-quarter view of the side and the front
    runtime->tick(kFrame);
    const Image wrapped = Draw("garage_wrap.png");
    EXPECT_GT(Share(wrapped, 0.3f, 0.35f, 0.7f, 0.7f, Greenish), 0.03f); // the picture's green stripes

    VEKO_UI_FileChooser::SetPicturesFolder("");
    fs::remove_all(folder);
}

} // namespace
