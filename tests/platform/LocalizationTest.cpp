// String tables per locale, the asynchronous start and locale switching.

#include "UITestSupport.h"

#include "platform/localization/Localization.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/Text.h"

#include <filesystem>
#include <fstream>

using namespace platform;
using namespace platform::ui;

namespace {

// Drives the static Localization state through its start, its locale switches and its fallbacks
// inside a UI test runtime. That state outlives a single case, so the fixture resets it and sets
// the data root both before and after. Every case calls startAndWait, which ticks frames until the
// tables are in, and then checks the selected locale, the looked-up text, the announcements or the
// log.
class LocalizationTest : public testing_support::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        Localization::reset();
    }
    void TearDown() override {
        Localization::reset();
        // The broken-tables case points the root at a temporary folder. Restoring it here also
        // covers a case that an ASSERT ended early.
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        UITest::TearDown();
    }
    // Ticks until the tables are loaded; false if that never happens.
    bool startAndWait() {
        Localization::initialize();
        // The limit of 20 frames turns a start that never finishes into a failed ASSERT instead of
        // an endless loop.
        for (int i = 0; i < 20 && !Localization::isInitialized(); ++i) frames(1);
        return Localization::isInitialized();
    }
};

TEST_F(LocalizationTest, StartsOverFramesAndAWaitingRoutineResumesAfterIt) {
    // A component that waits for the start without blocking, as the menu's language manager does.
    struct Waiter : Component {
        bool applied = false;
        Routine wait() {
            co_await WaitUntil{[] { return Localization::isInitialized(); }};
            applied = Localization::setSelectedLocale("fr");
        }
        void onStart() override { startRoutine(wait()); }
    };
    auto* waiter = runtime->createObject("LanguageManager")->addComponent<Waiter>();
    const Localization::Operation& op = Localization::initialize();
    EXPECT_FALSE(op.isDone()); // nothing loaded inside the call
    // Before the tables are loaded a switch is refused, which is why Waiter has to wait before it
    // asks for French.
    EXPECT_FALSE(Localization::setSelectedLocale("ro"));
    frames(1);
    EXPECT_FALSE(waiter->applied);
    ASSERT_TRUE(startAndWait());
    // One more frame lets the routine poll again, in case its last check ran before the loading
    // finished in that frame.
    frames(1);
    EXPECT_TRUE(waiter->applied);
    EXPECT_EQ(Localization::selectedLocale(), "fr");
    EXPECT_FLOAT_EQ(op.progress(), 1.0f);
    std::vector<std::string> codes;
    for (const LocaleInfo& l : Localization::locales()) codes.push_back(l.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "es", "fr", "ro"}));
}

TEST_F(LocalizationTest, MissingLocaleIsLoggedAndEnglishStays) {
    ASSERT_TRUE(startAndWait());
    EXPECT_EQ(Localization::selectedLocale(), "en");
    EXPECT_FALSE(Localization::setSelectedLocale("de"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Locale not found: de"));
    EXPECT_EQ(Localization::selectedLocale(), "en");
    EXPECT_EQ(Localization::get("menu.settings"), "Settings");
}

TEST_F(LocalizationTest, SwitchingToRomanianChangesALabel) {
    RectTransform* rt = rect(nullptr, "title", {0.5f, 0.5f}, {0, 0}, {300, 40});
    auto* label = rt->object().addComponent<Text>();
    rt->object().addComponent<LocalizedText>()->key = "menu.settings";
    EXPECT_EQ(label->text, ""); // not started yet
    ASSERT_TRUE(startAndWait());
    // The component was added before the start, so its label must be filled when loading
    // completes, without another call.
    EXPECT_EQ(label->text, "Settings");
    ASSERT_TRUE(Localization::setSelectedLocale("ro"));
    EXPECT_EQ(label->text, "Setări");
    // Every Romanian letter of the label reaches the draw list.
    UIDrawList list;
    Canvas::buildAll(list);
    ASSERT_EQ(list.commands.size(), 1u);
    // A glyph is a quad of two triangles, so 6 indices, and "Setări" has 6 letters: 36 in all.
    // Counting UTF-8 bytes would give 7 glyphs, because "ă" takes two.
    EXPECT_EQ(list.commands[0].indexCount, 6u * 6u);

    // An unknown key shows itself (once warned); a disabled label stops following.
    EXPECT_EQ(Localization::get("no.such.key"), "no.such.key");
    EXPECT_EQ(log.count("Localization: no text for no.such.key in ro"), 1u);
    rt->object().setActive(false);
    Localization::setSelectedLocale("es");
    EXPECT_EQ(label->text, "Setări");
}

TEST_F(LocalizationTest, ChoosingTheLocaleAlreadyShownAnnouncesNothing) {
    ASSERT_TRUE(startAndWait());
    std::vector<std::string> heard;
    Localization::onSelectedLocaleChanged.subscribe(this, [&](const std::string& code) { heard.push_back(code); });
    ASSERT_TRUE(Localization::setSelectedLocale("ro"));
    // Still true, since the requested locale is the selected one; only the announcement is left
    // out.
    EXPECT_TRUE(Localization::setSelectedLocale("ro")); // the same again
    // The event is static and the lambda holds heard by reference, so the subscription has to end
    // before heard goes out of scope.
    Localization::onSelectedLocaleChanged.unsubscribe(this);
    EXPECT_EQ(heard, (std::vector<std::string>{"ro"}));
}

TEST_F(LocalizationTest, BrokenTablesAreSkippedAndKeysFallBackToEnglish) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "loc_test_root";
    // Clears what a run that stopped before its own cleanup may have left, as stray tables would
    // change the counts below.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / Localization::kFolder);
    auto write = [&](const char* file, const char* text) { std::ofstream(root / Localization::kFolder / file) << text; };
    write("en.json", R"({"code": "en", "entries": {"a": "A", "b": "B"}})");
    // The number under "b" spoils only that entry; the table itself still loads and its "a" is
    // used.
    write("ro.json", R"({"code": "ro", "entries": {"a": "Ă", "b": 7}})");
    write("xx.json", "{not json");
    write("yy.json", R"({"entries": {}})");
    Resources::setDataRoot(root.string());
    ASSERT_TRUE(startAndWait());
    EXPECT_EQ(Localization::locales().size(), 2u);
    // These are the file that does not parse and the one without a code. The non-text entry in
    // ro.json adds no error.
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
    ASSERT_TRUE(Localization::setSelectedLocale("ro"));
    EXPECT_EQ(Localization::get("a"), "Ă");
    EXPECT_EQ(Localization::get("b"), "B"); // not text in Romanian: English instead
    std::filesystem::remove_all(root);
}

} // namespace
