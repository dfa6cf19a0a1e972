// Quality levels read from data (or the built-in four), the current level,
// and the current values that the settings screens change on top of it.

#include "TestRuntime.h"

#include "platform/data/Resources.h"
#include "platform/render/QualitySettings.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Checks a static store of quality levels together with a separate set of current values.
// Selecting a level copies its values into the current ones, setters then change only those, and
// the getters read them back. The levels come from the data root in force, so a change of root has
// to be followed by reset. Since all of this state is static, the fixture restores it before and
// after each test.
class RenderQualityTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        QualitySettings::reset();
    }
    void TearDown() override {
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        QualitySettings::reset();
        RuntimeTest::TearDown();
    }
};

TEST_F(RenderQualityTest, TheAuthoredLevelsAreNamedAndTheDefaultIsCurrent) {
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
    EXPECT_EQ(QualitySettings::getQualityLevel(), 3);
    EXPECT_EQ(QualitySettings::current().name, "Ultra");
    EXPECT_EQ(QualitySettings::level(0)->shadows, ShadowQuality::Disable);
    // One past the last index gives null without logging, unlike selecting such a level.
    EXPECT_EQ(QualitySettings::level(4), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(RenderQualityTest, SelectingALevelReplacesTheValuesTheSettersChanged) {
    QualitySettings::setQualityLevel(1, true);
    EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::HardOnly);
    EXPECT_FLOAT_EQ(QualitySettings::shadowDistance(), 20.0f);
    QualitySettings::setShadows(ShadowQuality::All);
    QualitySettings::setShadowResolution(ShadowResolution::High);
    QualitySettings::setShadowDistance(80.0f);
    QualitySettings::setGlobalTextureMipmapLimit(2);
    EXPECT_FLOAT_EQ(QualitySettings::shadowDistance(), 80.0f);
    EXPECT_FLOAT_EQ(QualitySettings::level(1)->shadowDistance, 20.0f) << "the level itself is not edited";
    EXPECT_EQ(QualitySettings::globalTextureMipmapLimit(), 2);
    // Level 1 is already current, yet selecting it must copy its values again; returning early for
    // an unchanged index would leave the distance at 80.
    QualitySettings::setQualityLevel(1);
    EXPECT_FLOAT_EQ(QualitySettings::shadowDistance(), 20.0f);
    EXPECT_EQ(QualitySettings::globalTextureMipmapLimit(), 0);

    // Each index out of range logs one error and leaves level 1 selected.
    QualitySettings::setQualityLevel(7);
    QualitySettings::setQualityLevel(-1);
    EXPECT_EQ(QualitySettings::getQualityLevel(), 1);
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
}

TEST_F(RenderQualityTest, SettersKeepTheirValuesInRange) {
    struct Row {
        int cascadesIn, cascadesOut;
    };
    // Results are 1, 2 or 4: a count of 3 goes up to 4, and values outside the range go to the
    // nearest end.
    for (const Row r : {Row{0, 1}, Row{1, 1}, Row{2, 2}, Row{3, 4}, Row{9, 4}}) {
        QualitySettings::setShadowCascades(r.cascadesIn);
        EXPECT_EQ(QualitySettings::shadowCascades(), r.cascadesOut) << r.cascadesIn;
    }
    QualitySettings::setGlobalTextureMipmapLimit(-4);
    EXPECT_EQ(QualitySettings::globalTextureMipmapLimit(), 0);
    QualitySettings::setGlobalTextureMipmapLimit(9);
    EXPECT_EQ(QualitySettings::globalTextureMipmapLimit(), 3);
    QualitySettings::setShadowDistance(-5.0f);
    EXPECT_FLOAT_EQ(QualitySettings::shadowDistance(), 0.0f);
    // Here the value in between goes down, from 3 to 2, where the cascade count above went up.
    QualitySettings::setAntiAliasing(3);
    EXPECT_EQ(QualitySettings::antiAliasing(), 2);
    // The names are C strings, so the text has to be compared rather than the pointers.
    EXPECT_STREQ(QualitySettings::nameOf(ShadowQuality::HardOnly), "HardOnly");
    EXPECT_STREQ(QualitySettings::nameOf(ShadowResolution::VeryHigh), "VeryHigh");
}

TEST_F(RenderQualityTest, WithoutADataFileTheBuiltInLevelsApply) {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "render_quality_empty";
    std::filesystem::create_directories(empty);
    Resources::setDataRoot(empty.string());
    // The folder exists but holds no file, which counts as a normal case: the built-in levels
    // apply and no error is logged.
    QualitySettings::reset();
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
    EXPECT_EQ(QualitySettings::current().name, "Ultra");
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    // The data root still names the deleted folder here; TearDown moves it back before the levels
    // are reset.
    std::filesystem::remove_all(empty);
}

} // namespace
