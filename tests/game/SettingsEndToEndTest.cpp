// The settings screen as a player uses it, by injected pointer presses:
// switching shadows off takes the shadows out of the village's picture, and
// choosing Romanian changes the menu's texts at once and after a restart.

#include "MenuRoadTest.h"

#include "platform/localization/Localization.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

class SettingsEndToEndTest : public game_test::MenuRoadTest {
protected:
    Object* Under(const std::string& root, const std::string& path) {
        Object* r = runtime->findByName(root, true);
        Object* found = r ? r->find(path) : nullptr;
        EXPECT_NE(found, nullptr) << root << "/" << path;
        return found;
    }
    std::string LabelOf(const std::string& button) {
        Object* b = runtime->findByName(button, true);
        Object* l = b ? b->find("Label") : nullptr;
        return l ? l->getComponent<ui::Text>()->text : std::string("(missing)");
    }
    bool BootToMenu() {
        if (!Scenes::loadImmediate("Boot") || !RunUntilScene("MainMenu", 900)) return false;
        runtime->tick(kFrame);
        return true;
    }
    // Free roam from the menu's home panel; then two seconds for the car to settle.
    bool FreeRoam() {
        Tap("PlayButton");
        Tap("OpenWorldButton");
        if (!RunUntilScene("Village")) return false;
        frames(120, kFrame);
        return true;
    }
    // The scene as the player sees it, without the smoke and dust: their
    // particles start from each system's seed, which follows how many objects
    // the process made before, so they differ between visits and between runs.
    static float Luma(const Image& image, size_t at) {
        return 0.3f * image.rgba[at] + 0.59f * image.rgba[at + 1] + 0.11f * image.rgba[at + 2];
    }
    Image DrawWithoutParticles(SceneRenderer& renderer, OffscreenContext& context, int width, int height) {
        for (ParticleSystem* particles : runtime->findAllOfType<ParticleSystem>(true)) particles->setEnabled(false);
        Screen::setSize(width, height);
        renderer.render(context);
        Image image = context.readPixels();
        Screen::setSize(1280, 720);
        return image;
    }
};

TEST_F(SettingsEndToEndTest, ShadowsOffTakesTheShadowsOutOfTheVillagePicture) {
    constexpr int kWidth = 320, kHeight = 180; // pixels
    auto context = OffscreenContext::create(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    auto draw = [&] { return DrawWithoutParticles(renderer, *context, kWidth, kHeight); };

    ASSERT_TRUE(BootToMenu());
    ASSERT_TRUE(FreeRoam());
    ASSERT_NE(QualitySettings::shadows(), ShadowQuality::Disable);
    const Image before = draw();

    ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
    runtime->tick(kFrame);
    Tap("SettingsButton");
    ASSERT_TRUE(Shown("GraphicsPage"));
    Tap(Under("SettingsPanel", "GraphicsPage/Shadows/Off"));
    EXPECT_EQ(KeyValueStore::current().getInt("ShadowQuality", -1), 0);
    EXPECT_TRUE(Under("SettingsPanel", "GraphicsPage/Shadows/Off/Selected")->activeSelf());
    Tap("SettingsBackButton");
    ASSERT_TRUE(FreeRoam());
    EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::Disable);
    const Image after = draw();

    // Shadowed pixels: much darker before than after. Nothing gets darker.
    int shadowGone = 0, darkened = 0;
    for (size_t i = 0; i + 3 < before.rgba.size(); i += 4) {
        const float d = Luma(after, i) - Luma(before, i);
        if (d > 25.0f) ++shadowGone;
        if (d < -25.0f) ++darkened;
    }
    EXPECT_GT(shadowGone, kWidth * kHeight / 60) << "the shadows under the car, houses and trees";
    EXPECT_LT(darkened, kWidth * kHeight / 1000);
}

// Each shadow level the settings offer shades the village: the picture with
// that level has many pixels much darker than the one with shadows off.
TEST_F(SettingsEndToEndTest, EveryShadowLevelShadesTheVillage) {
    constexpr int kWidth = 320, kHeight = 180; // pixels
    auto context = OffscreenContext::create(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    auto drawWith = [&](const char* level) {
        if (!Scenes::loadImmediate("MainMenu")) return Image{};
        runtime->tick(kFrame);
        Tap("SettingsButton");
        Tap(Under("SettingsPanel", std::string("GraphicsPage/Shadows/") + level));
        Tap("SettingsBackButton");
        if (!FreeRoam()) return Image{};
        return DrawWithoutParticles(renderer, *context, kWidth, kHeight);
    };
    ASSERT_TRUE(BootToMenu());
    const Image off = drawWith("Off");
    ASSERT_EQ(QualitySettings::shadows(), ShadowQuality::Disable);
    ASSERT_EQ(off.rgba.size(), static_cast<size_t>(kWidth * kHeight * 4));
    for (const char* level : {"Medium", "High"}) {
        SCOPED_TRACE(level);
        const Image shaded = drawWith(level);
        ASSERT_EQ(shaded.rgba.size(), off.rgba.size());
        EXPECT_NE(QualitySettings::shadows(), ShadowQuality::Disable);
        int shadowed = 0;
        for (size_t i = 0; i + 3 < off.rgba.size(); i += 4) {
            if (Luma(off, i) - Luma(shaded, i) > 25.0f) ++shadowed;
        }
        EXPECT_GT(shadowed, kWidth * kHeight / 60) << "the shadows under the car, houses and trees";
    }
}

TEST_F(SettingsEndToEndTest, RomanianChangesTheMenuAtOnceAndAfterARestart) {
    ASSERT_TRUE(BootToMenu());
    ASSERT_TRUE(runUntil([] { return Localization::isInitialized(); }, 5.0f));
    EXPECT_EQ(LabelOf("PlayButton"), "PLAY");
    Tap("SettingsButton");
    Tap(Under("SettingsPanel", "Tabs/LanguageTab"));
    ASSERT_TRUE(Shown("LanguagePage"));
    Tap(Under("SettingsPanel", "LanguagePage/Romanian"));
    EXPECT_TRUE(Under("SettingsPanel", "LanguagePage/Romanian/Selected")->activeSelf());
    EXPECT_EQ(LabelOf("SettingsBackButton"), "ÎNAPOI");
    Tap("SettingsBackButton");
    EXPECT_EQ(LabelOf("PlayButton"), "JOACĂ");
    EXPECT_EQ(LabelOf("SettingsButton"), "SETĂRI");
    EXPECT_EQ(KeyValueStore::current().getString("language"), "ro");

    // A new process: the tables load again and the stored choice comes back.
    Localization::reset();
    ASSERT_TRUE(BootToMenu());
    ASSERT_TRUE(runUntil([] { return Localization::isInitialized() && Localization::selectedLocale() == "ro"; }, 5.0f));
    runtime->tick(kFrame);
    EXPECT_EQ(LabelOf("PlayButton"), "JOACĂ");
    // The driving scenes follow the same choice.
    Tap("PlayButton");
    Tap("OpenWorldButton");
    ASSERT_TRUE(RunUntilScene("Village"));
    runtime->tick(kFrame);
    EXPECT_EQ(LabelOf("GameplaySettingsButton"), "SETĂRI");
    // The HUD template's texts too.
    bool engine = false, english = false;
    for (ui::Text* t : runtime->findByName("VEKO_HUD", true)->getComponentsInChildren<ui::Text>(true)) {
        engine = engine || t->text == "MOTOR";
        english = english || t->text == "ENGINE";
    }
    EXPECT_TRUE(engine);
    EXPECT_FALSE(english);
}

} // namespace
