// Every text key the generated scenes, the HUD, the advertisement placeholder
// and the code's own texts ask for has a text in each of the four string tables.

#include "GameTest.h"

#include "platform/localization/Localization.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace platform;

namespace {

using LocalizationTablesTest = game_test::GameTest;

std::set<std::string> KeysInData() {
    std::set<std::string> keys = {"ads.title", "ads.body", "ads.reward_in"};
    // LocalizedText keys and the keys a TextLocalizer hands out.
    const std::regex localized(R"re("key": "([^"]+)")re");
    for (const char* folder : {"scenes", "ui"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(GAME_DEFAULT_DATA_DIR) / folder)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), localized), end; it != end; ++it) keys.insert((*it)[1]);
        }
    }
    // The keys the code translates its own texts with (TextLocalizer::Translate("key", ...)).
    const std::regex translated(R"re(Translate\(\s*"([^"]+)")re");
    const std::filesystem::path code = std::filesystem::path(GAME_DEFAULT_DATA_DIR) / ".." / "game";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(code)) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), translated), end; it != end; ++it) keys.insert((*it)[1]);
    }
    return keys;
}

TEST_F(LocalizationTablesTest, EveryKeyTheScenesUseIsInAllFourTables) {
    const std::set<std::string> keys = KeysInData();
    ASSERT_GT(keys.size(), 50u) << "the menu, the settings and the driving scenes are localised";
    EXPECT_TRUE(keys.count("sale.board_price") && keys.count("online.connected")) << "the code's own keys are read";
    Localization::initialize();
    ASSERT_TRUE(runUntil([] { return Localization::isInitialized(); }, 5.0f));
    for (const char* code : {"en", "ro", "es", "fr"}) {
        ASSERT_TRUE(Localization::setSelectedLocale(code)) << code;
        for (const std::string& key : keys) Localization::get(key);
    }
    for (const LogEntry& e : log.entries()) EXPECT_NE(e.level, LogLevel::Warning) << e.message;
    // The menu's PLAY in each language.
    const std::pair<const char*, const char*> play[] = {{"en", "PLAY"}, {"ro", "JOACĂ"}, {"es", "JUGAR"}, {"fr", "JOUER"}};
    for (const auto& [code, text] : play) {
        Localization::setSelectedLocale(code);
        EXPECT_EQ(Localization::get("ui.play"), text);
    }
}

} // namespace
