// The menu's settings screen and the driving scenes' graphics settings:
// the defaults of each side with an empty store, what each choice applies
// to the renderer's quality values, the stored render distance, the
// highlights of every group and the warnings of a missing quality level.

#include "MenuRoadTest.h"

#include "GraphicsSettingsManager.h"
#include "SettingsGraphics.h"

#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/QualitySettings.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <filesystem>
#include <fstream>

using namespace platform;
namespace QS = platform::QualitySettings;

namespace {

// Checks how stored choices become quality values, a frame rate, a far clip plane and lit
// highlights, in the menu and in a driving scene. Menu loads the scene and ticks it, so the screen
// reads the key-value store as it starts; a test that needs a stored choice writes it before that
// call. Quality values, the frame rate and the data root are shared by the whole process and
// outlive the objects that set them.
class SettingsScreenTest : public game_test::MenuRoadTest {
protected:
    void TearDown() override {
        // The target frame rate is process-wide and would otherwise carry over into the next test.
        Time::setTargetFrameRate(-1);
        MenuRoadTest::TearDown();
    }
    SettingsGraphics* Menu() {
        if (!Scenes::loadImmediate("MainMenu")) return nullptr;
        // The tick lets the screen start and apply the stored choices; the search below also takes
        // inactive objects, so a hidden panel is found.
        runtime->tick(kFrame);
        return runtime->findFirstOfType<SettingsGraphics>(true);
    }
    // Index of the one active highlight: off, on, off gives 1. None active gives -1, and a second
    // active one ends the scan with -2, so a double highlight can't pass for a valid choice. Null
    // entries count as off.
    static int Lit(const std::vector<Ref<Object>>& group) {
        int lit = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i] && group[i]->activeSelf()) {
                if (lit >= 0) return -2; // two lit
                lit = static_cast<int>(i);
            }
        return lit;
    }
    // A missing key reads as -999, which no test here stores, so it can't be mistaken for a real
    // value such as 0 or -4.
    static int Stored(const char* key) { return KeyValueStore::current().getInt(key, -999); }
};

TEST_F(SettingsScreenTest, EmptyStoreMenuAppliesUltraFullTexturesHighShadows60FpsAnd400m) {
    SettingsGraphics* screen = Menu();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(QS::current().name, "Ultra");
    EXPECT_EQ(QS::globalTextureMipmapLimit(), 0);
    EXPECT_EQ(QS::shadows(), ShadowQuality::All);
    EXPECT_EQ(QS::shadowResolution(), ShadowResolution::High);
    EXPECT_EQ(QS::shadowCascades(), 2);
    // The Ultra level itself brings 150, as the log line below shows; the shadow choice is applied
    // after it and leaves 80.
    EXPECT_FLOAT_EQ(QS::shadowDistance(), 80.0f);
    EXPECT_EQ(Time::targetFrameRate(), 60);
    EXPECT_EQ(Stored("RenderDistanceNew"), 400);
    EXPECT_EQ(screen->renderDistanceValueText->text, "400");
    EXPECT_FLOAT_EQ(screen->renderDistanceSlider->value(), 400.0f);
    EXPECT_EQ(Lit(screen->graphicsImage), 3);
    EXPECT_EQ(Lit(screen->textureImage), 2);
    EXPECT_EQ(Lit(screen->shadowImage), 2);
    EXPECT_EQ(Lit(screen->fpsImage), 1);
    EXPECT_EQ(Lit(screen->controllerTypeImage), 1);
    EXPECT_EQ(Lit(screen->transmissionImage), 2);
    EXPECT_EQ(Lit(screen->drivingModeImage), 0);
    EXPECT_TRUE(log.contains(
        "Loaded Graphics Quality: Ultra | Index: 3 | LOD Bias: 2 | Anti Aliasing: 4 | Pixel Lights: 4 | Shadow Distance: 150"));
}

TEST_F(SettingsScreenTest, EmptyStoreDrivingSceneAppliesHighHalfTexturesMediumShadowsAnd400m) {
    Time::setTargetFrameRate(33); // what the menu left: the driving scene keeps it
    Object* cameraObject = runtime->createObject("Camera");
    auto* camera = cameraObject->addComponent<Camera>();
    camera->setFarClipPlane(1000.0f);
    runtime->createObject("Graphics")->addComponent<GraphicsSettingsManager>()->mainCamera = camera;
    runtime->tick(kFrame);
    EXPECT_EQ(QS::current().name, "High");
    EXPECT_EQ(QS::globalTextureMipmapLimit(), 1);
    EXPECT_EQ(QS::shadows(), ShadowQuality::HardOnly);
    EXPECT_EQ(QS::shadowResolution(), ShadowResolution::Medium);
    EXPECT_FLOAT_EQ(QS::shadowDistance(), 50.0f);
    EXPECT_FLOAT_EQ(camera->farClipPlane(), 400.0f);
    EXPECT_EQ(Stored("RenderDistanceNew"), 400);
    EXPECT_EQ(Time::targetFrameRate(), 33);
    EXPECT_TRUE(log.contains("Shadow Quality: 1 | Shadows: HardOnly | Resolution: Medium | Cascades: 2 | Distance: 50"));
    EXPECT_TRUE(log.contains("Texture Quality: 1 | Global Mipmap Limit: 1"));
}

// Halves go to the even neighbour: 250.5 becomes 250 but 251.5 becomes 252, where rounding halves
// up would give 251 and 252. The label, the stored integer and the camera's far plane must all
// carry the same rounded number.
TEST_F(SettingsScreenTest, RenderDistanceIsStoredRoundedHalfToEvenAndShown) {
    SettingsGraphics* screen = Menu();
    ASSERT_NE(screen, nullptr);
    auto* camera = runtime->createObject("Camera")->addComponent<Camera>();
    screen->mainCamera = camera;
    const struct {
        float slider;
        int stored;
    } cases[] = {{250.5f, 250}, {251.5f, 252}, {399.4f, 399}, {1000.0f, 1000}};
    for (const auto& c : cases) {
        // The slider's own change is what calls it.
        screen->renderDistanceSlider->setValue(c.slider);
        EXPECT_EQ(Stored("RenderDistanceNew"), c.stored) << c.slider;
        EXPECT_EQ(screen->renderDistanceValueText->text, std::to_string(c.stored));
        EXPECT_FLOAT_EQ(camera->farClipPlane(), static_cast<float>(c.stored));
    }
    screen->UpdateRenderDistance(120.5f); // dragging: the label only
    EXPECT_EQ(screen->renderDistanceValueText->text, "120");
    // The store still holds 1000 from the last case, so reading it back shows that dragging wrote
    // nothing.
    EXPECT_EQ(Stored("RenderDistanceNew"), 1000);
}

// Each row stores one raw value and names, by pointer to member, the group it should light.
// Textures run in reverse: 0 lights 2 and 2 lights 0. Out-of-range values differ by group: texture
// 7 falls back to 2, shadow -4 to 0 and graphics 8 to 3, while controller type 9 lights nothing
// and gives -1.
TEST_F(SettingsScreenTest, StoredChoicesLightTheirHighlightAndFrameRateApplies) {
    const struct {
        const char* key;
        int value;
        std::vector<Ref<Object>> SettingsGraphics::*group;
        int lit;
    } cases[] = {
        {"TextureQuality", 0, &SettingsGraphics::textureImage, 2},
        {"TextureQuality", 2, &SettingsGraphics::textureImage, 0},
        {"TextureQuality", 7, &SettingsGraphics::textureImage, 2},
        {"FrameRate", 45, &SettingsGraphics::fpsImage, 1},
        {"FrameRate", 120, &SettingsGraphics::fpsImage, 3},
        {"ControllerType", 3, &SettingsGraphics::controllerTypeImage, 3},
        {"ControllerType", 9, &SettingsGraphics::controllerTypeImage, -1},
        {"ShadowQuality", -4, &SettingsGraphics::shadowImage, 0},
        {"GraphicsQuality", 8, &SettingsGraphics::graphicsImage, 3},
        {"DrivingMode", 2, &SettingsGraphics::drivingModeImage, 2},
    };
    for (const auto& c : cases) {
        // Clear the store so that each row sees its own key alone, with the other choices at their
        // defaults.
        KeyValueStore::current().deleteAll();
        KeyValueStore::current().setInt(c.key, c.value);
        SettingsGraphics* screen = Menu();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(Lit(screen->*c.group), c.lit) << c.key << " " << c.value;
        // The rate is applied as stored even when the highlight falls back: 45 lights index 1, the
        // one for 60, yet the target stays 45.
        if (std::string(c.key) == "FrameRate") {
            EXPECT_EQ(Time::targetFrameRate(), c.value);
        }
    }
}

// Texture and shadows are set low first, so the later change to Medium would overwrite them if the
// stored choices weren't applied again after it: the mipmap limit stays 2 and shadows stay off.
TEST_F(SettingsScreenTest, ButtonsStoreApplyAndLightTheirChoice) {
    SettingsGraphics* screen = Menu();
    ASSERT_NE(screen, nullptr);
    // A level change brings its own texture and shadow values; the stored ones win.
    screen->SetLowTextureQuality();
    screen->SetLowShadowQuality();
    screen->SetMediumQuality();
    EXPECT_EQ(QS::current().name, "Medium");
    EXPECT_EQ(Stored("GraphicsQuality"), 1);
    EXPECT_EQ(QS::globalTextureMipmapLimit(), 2);
    EXPECT_EQ(QS::shadows(), ShadowQuality::Disable);
    EXPECT_EQ(Lit(screen->graphicsImage), 1);
    EXPECT_EQ(Lit(screen->textureImage), 0);
    EXPECT_EQ(Lit(screen->shadowImage), 0);

    screen->SetMediumShadowQuality();
    EXPECT_EQ(QS::shadows(), ShadowQuality::HardOnly);
    EXPECT_FLOAT_EQ(QS::shadowDistance(), 50.0f);
    EXPECT_EQ(Stored("ShadowQuality"), 1);
    screen->Set90FPS();
    EXPECT_EQ(Time::targetFrameRate(), 90);
    EXPECT_EQ(Lit(screen->fpsImage), 2);
    // Gameplay choices are only stored here.
    screen->TransmissionManual();
    screen->ControllerTypeJoystick();
    EXPECT_EQ(Stored("TransmissionGear"), 0);
    EXPECT_EQ(Stored("ControllerType"), 3);
    EXPECT_EQ(Lit(screen->transmissionImage), 0);
    EXPECT_EQ(Lit(screen->controllerTypeImage), 3);
}

TEST_F(SettingsScreenTest, TabsShowOnlyTheirOwnPage) {
    SettingsGraphics* screen = Menu();
    ASSERT_NE(screen, nullptr);
    // Tabs and pages are parallel lists and must be extended in the same order: calling tab 1 must
    // leave pages[1] active and the other four inactive, including the page the previous tab
    // opened.
    const std::vector<void (SettingsGraphics::*)()> tabs = {
        &SettingsGraphics::GraphicsButtonPressed, &SettingsGraphics::GameplayButtonPressed,
        &SettingsGraphics::SoundButtonPressed, &SettingsGraphics::LanguageButtonPressed,
        &SettingsGraphics::AboutButtonPressed};
    const std::vector<Object*> pages = {screen->graphicsPanel, screen->gameplayPanel, screen->soundPanel,
                                        screen->languagePanel, screen->aboutPanel};
    for (size_t t = 0; t < tabs.size(); ++t) {
        (screen->*tabs[t])();
        for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(pages[p]->activeSelf(), p == t) << t << " " << p;
    }
}

// A build whose quality list lacks a name: each side warns in its own words.
TEST_F(SettingsScreenTest, MissingQualityLevelsWarnAndChangeNothing) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "settings_screen_quality";
    std::filesystem::create_directories(root / "settings");
    std::ofstream(root / "settings" / "QualitySettings.json")
        << R"({"type": "QualitySettingsAsset", "levels": [{"name": "Low"}, {"name": "Medium"}], "defaultLevel": 0})";
    // Point the resources at the temporary folder before the reset, so that the quality list comes
    // from the two-level file and not from the game's data.
    Resources::setDataRoot(root.string());
    QS::reset();

    runtime->createObject("Screen")->addComponent<SettingsGraphics>();
    runtime->tick(kFrame);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Quality Level 'Ultra' was not found in this build!"));
    EXPECT_EQ(QS::current().name, "Low");
    // The steps after the quality still run.
    EXPECT_EQ(QS::shadows(), ShadowQuality::All);

    runtime->findFirstOfType<SettingsGraphics>()->SetHighQuality();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Quality Level 'High' was not found!"));
    // The choice is saved even though its level is missing, and this 2 is the index the driving
    // scene reads below.
    EXPECT_EQ(Stored("GraphicsQuality"), 2);
    EXPECT_EQ(QS::current().name, "Low");

    auto* scene = runtime->createObject("Graphics")->addComponent<GraphicsSettingsManager>();
    scene->qualityNames = {"Low"}; // shorter than the stored index
    runtime->tick(kFrame);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Quality Level '' was not found in the current build!"));
    EXPECT_EQ(QS::current().name, "Low");

    // Restore the shared data root first, then the quality state that depends on it. The checks
    // above are all EXPECT, which carry on after a failure; an ASSERT would return early and leave
    // later tests on the temporary folder.
    Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    QS::reset();
    std::filesystem::remove_all(root);
}

} // namespace
