// The menu's master volume, language choice and nickname.

#include "GameTest.h"

#include "AccountManager.h"
#include "AudioManager.h"
#include "LanguageManager.h"

#include "platform/audio/AudioListener.h"
#include "platform/localization/Localization.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <sqlite3.h>

#include <filesystem>

using namespace platform;

namespace {

// Builds each settings component on bare scene objects, wires its widgets by hand, and compares
// three places afterwards: the widgets, the platform's global state (AudioListener, Localization)
// and the current KeyValueStore. A stored value has to be written before its component is created,
// because it is taken up at start; later changes go through the slider, a language setter or
// SaveName and are looked for in the store straight away. The last test swaps the current store
// for one on disk and reads that file back through its own SQLite connection.
class SoundLanguageAccountTest : public game_test::GameTest {
protected:
    AudioManager* Sound(float authored) {
        slider = runtime->createObject("Volume")->addComponent<ui::Slider>();
        slider->setValueWithoutNotify(authored);
        label = runtime->createObject("VolumeText")->addComponent<ui::Text>();
        auto* sound = runtime->createObject("Audio")->addComponent<AudioManager>();
        sound->volumeSlider = slider;
        sound->masterVolumeText = label;
        // The widgets are assigned before this tick, so the component's first frame finds them and
        // callers see the state after it.
        runtime->tick(0.02f);
        return sound;
    }
    // Does not tick, so a test can still look at the state before the tables have loaded. The
    // highlights start switched off, so a lit one was lit by the manager.
    LanguageManager* Languages() {
        auto* languages = runtime->createObject("Language")->addComponent<LanguageManager>();
        for (int i = 0; i < 4; ++i) {
            languages->languageImage.push_back(runtime->createObject("Highlight"));
            languages->languageImage.back()->setActive(false);
        }
        return languages;
    }
    // Gives the lowest index whose highlight is active, or -1 when none is. The tests expect 0 for
    // English, 1 for Romanian and 3 for French.
    static int Lit(const LanguageManager& m) {
        for (size_t i = 0; i < m.languageImage.size(); ++i)
            if (m.languageImage[i]->activeSelf()) return static_cast<int>(i);
        return -1;
    }
    // Hands the input field back through the reference, since tests type into it. Both notices
    // start hidden, so one that is active later was shown by SaveName.
    AccountManager* Account(ui::InputField*& field) {
        field = runtime->createObject("NameField")->addComponent<ui::InputField>();
        auto* account = runtime->createObject("Account")->addComponent<AccountManager>();
        account->nickPanel = field;
        account->nickName = runtime->createObject("Name")->addComponent<ui::Text>();
        account->infoText = runtime->createObject("Info")->addComponent<ui::Text>();
        account->errorText = runtime->createObject("Error")->addComponent<ui::Text>();
        account->saveText = runtime->createObject("Saved")->addComponent<ui::Text>();
        account->errorText->object().setActive(false);
        account->saveText->object().setActive(false);
        // Created before its fields were set: run the creation steps as the scene data would.
        account->ShowNameField();
        account->UpdateNameUI();
        return account;
    }

    // Both stay null until Sound has run.
    ui::Slider* slider = nullptr;
    ui::Text* label = nullptr;
};

TEST_F(SoundLanguageAccountTest, WithoutAStoredVolumeTheListenerIsLeftAloneUntilTheSliderMoves) {
    // Differs from the authored 0.4, so a start that pushed the slider's value to the listener
    // would show.
    AudioListener::setVolume(0.7f);
    Sound(0.4f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.7f);
    EXPECT_FLOAT_EQ(slider->value(), 0.4f);
    EXPECT_FALSE(KeyValueStore::current().hasKey("GameVolume"));

    // The first two values fall exactly on a half and go to the even number: 37.5 becomes 38 and
    // 12.5 becomes 12. Plain rounding up would show 13% for the second.
    const struct {
        float value;
        const char* shown;
    } cases[] = {{0.375f, "38%"}, {0.125f, "12%"}, {0.0f, "0%"}, {1.0f, "100%"}};
    for (const auto& c : cases) {
        // Unlike setValueWithoutNotify, this tells the listeners, as a player's drag would.
        slider->setValue(c.value);
        EXPECT_EQ(label->text, c.shown) << c.value;
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.value);
        // The default of -1 lies outside the tested values, so a missing key cannot pass for the
        // stored 0.
        EXPECT_FLOAT_EQ(KeyValueStore::current().getFloat("GameVolume", -1.0f), c.value);
    }
}

TEST_F(SoundLanguageAccountTest, AStoredVolumeIsAppliedAtStart) {
    KeyValueStore::current().setFloat("GameVolume", 0.25f);
    // Authored at full volume, so a slider at 0.25 can only come from the store.
    Sound(1.0f);
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
    EXPECT_EQ(label->text, "25%");
}

TEST_F(SoundLanguageAccountTest, StoredLanguageIsAppliedOnceTheTablesHaveLoaded) {
    KeyValueStore::current().setString("language", "fr");
    LanguageManager* languages = Languages();
    EXPECT_EQ(Lit(*languages), -1) << "nothing before the tables are ready";
    ASSERT_TRUE(runUntil([] { return Localization::isInitialized(); }, 2.0f));
    // Loading may finish late in a frame; one more gives the manager its turn to apply the stored
    // choice.
    runtime->tick(0.02f);
    EXPECT_EQ(Localization::selectedLocale(), "fr");
    EXPECT_EQ(Lit(*languages), 3);

    // With the tables loaded, a setter changes locale, store and highlight before it returns, so
    // no tick follows.
    languages->SetRomanian();
    EXPECT_EQ(Localization::selectedLocale(), "ro");
    EXPECT_EQ(KeyValueStore::current().getString("language"), "ro");
    EXPECT_EQ(Lit(*languages), 1);
}

TEST_F(SoundLanguageAccountTest, AnUnknownStoredLanguageWarnsAndKeepsEnglish) {
    KeyValueStore::current().setString("language", "de");
    LanguageManager* languages = Languages();
    ASSERT_TRUE(runUntil([] { return Localization::isInitialized(); }, 2.0f));
    runtime->tick(0.02f);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Locale not found: de"));
    EXPECT_EQ(Localization::selectedLocale(), "en");
    // Falling back to English is not written to the store; the player's own choice stays there.
    EXPECT_EQ(KeyValueStore::current().getString("language"), "de");
    EXPECT_EQ(Lit(*languages), 0);
}

TEST_F(SoundLanguageAccountTest, NicknamesAreCheckedCleanedAndCapped) {
    ui::InputField* field = nullptr;
    AccountManager* account = Account(field);
    // No name was stored, so setting up the account has made one up and saved it.
    const std::string generated = KeyValueStore::current().getString("nickNamePlayer");
    // rfind with position 0 tries only the start of the string, which makes it a prefix test.
    EXPECT_EQ(generated.rfind("Player_", 0), 0u) << generated;
    EXPECT_EQ(field->text(), generated);

    // Control characters go first, then at least two 16-bit units must remain and not be all
    // blanks, and the cap is 24 characters. In the last row 7 + 20 = 27 characters become 7 + 17 =
    // 24, though they fill 25 bytes because Ș takes two. The literal "\x01" "a" is split because
    // \x01a would be read as a single escape.
    const struct {
        std::string typed;
        bool saved;
        std::string stored; // when saved
    } cases[] = {
        {" a", true, " a"},
        {"a", false, ""},
        {"  ", false, ""},
        {"\t\n", false, ""},
        {" Road King ", true, " Road King "},
        {"\xF0\x9F\x9A\x97", true, "\xF0\x9F\x9A\x97"},                // one code point, two 16-bit units
        {"ab\x1B[31mc\x7F", true, "ab[31mc"},                         // control characters dropped
        {"\x01" "a", false, ""},                                      // one letter left
        {std::string(30, 'x'), true, std::string(24, 'x')},           // capped
        {"Ștefan_" + std::string(20, 'z'), true, "Ștefan_" + std::string(17, 'z')},
    };
    for (const auto& c : cases) {
        // Reset each round, so a refused name is seen to leave the old one in place rather than
        // the previous row's result.
        KeyValueStore::current().setString("nickNamePlayer", "Before");
        field->setText(c.typed);
        account->SaveName();
        EXPECT_EQ(KeyValueStore::current().getString("nickNamePlayer"), c.saved ? c.stored : "Before") << c.typed;
        EXPECT_EQ(account->errorText->object().activeSelf(), !c.saved) << c.typed;
        EXPECT_EQ(account->saveText->object().activeSelf(), c.saved) << c.typed;
        if (c.saved) {
            EXPECT_EQ(account->nickName->text, c.stored);
        }
        // Waits out the notice with five frames to spare, so the next row starts from the hint
        // again.
        frames(static_cast<int>(AccountManager::NOTICE_SECONDS / 0.02f) + 5); // the notice ends with the hint
        EXPECT_TRUE(account->infoText->object().activeSelf());
        EXPECT_FALSE(account->errorText->object().activeSelf());
        EXPECT_FALSE(account->saveText->object().activeSelf());
    }
}

// What another reader of the store's file sees (a process killed now keeps it).
std::string OnDisk(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    // Stays in place when the file cannot be opened, the query fails or the key is absent, so each
    // of these shows as a plain mismatch.
    std::string value = "(missing)";
    // Opened read-only, so looking for a missing file does not create it.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = ?1", -1, &q, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            // The text belongs to the statement and must be copied before the finalize below.
            if (sqlite3_step(q) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        }
        // Must come before the close, which refuses while a statement is open. A null statement is
        // accepted.
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return value;
}

TEST_F(SoundLanguageAccountTest, LanguageAndNicknameReachTheFileAtOnce) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "settings_language_flush";
    // Clears what a run that stopped halfway may have left, so old values cannot satisfy the
    // checks.
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "store.db").string();
    // Set before the components exist, so all their reads and writes go to this file.
    KeyValueStore::setCurrent(KeyValueStore::openFile(path));
    ASSERT_TRUE(KeyValueStore::current().savesToDisk());

    LanguageManager* languages = Languages();
    ASSERT_TRUE(runUntil([] { return Localization::isInitialized(); }, 2.0f));
    runtime->tick(0.02f);
    languages->SetSpanish();
    // Read with no frame in between: the value must be in the file by the time the setter returns.
    EXPECT_EQ(OnDisk(path, "language"), "es");

    ui::InputField* field = nullptr;
    AccountManager* account = Account(field);
    field->setText("Road King");
    account->SaveName();
    EXPECT_EQ(OnDisk(path, "nickNamePlayer"), "Road King");

    // The current store is moved back to memory before its directory is deleted.
    KeyValueStore::setCurrent(KeyValueStore::openMemory());
    std::filesystem::remove_all(dir);
}

} // namespace
