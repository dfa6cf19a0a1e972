#include "platform/store/KeyValueStore.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::KeyValueStore;
using platform::LogCapture;
using platform::LogLevel;

namespace {

bool hasErrorContaining(const LogCapture& log, std::string_view text) {
    for (const platform::LogEntry& entry : log.entries()) {
        if (entry.level == LogLevel::Error && entry.message.find(text) != std::string::npos) return true;
    }
    return false;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Each test gets its own folder, removed afterwards.
class KeyValueStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("kvstore-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = (m_dir / "nested" / "player.db").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::unique_ptr<KeyValueStore> open() {
        std::unique_ptr<KeyValueStore> store = KeyValueStore::openFile(m_path);
        EXPECT_NE(store, nullptr);
        return store;
    }

    fs::path m_dir;
    std::string m_path;
};

} // namespace

TEST(KeyValueStore, ValuesAreTypedAndMismatchesGiveTheDefault) {
    std::unique_ptr<KeyValueStore> store = KeyValueStore::openMemory();
    store->setInt("AllCoins", 1500);
    store->setFloat("GameVolume", 0.75f);
    store->setString("SelectedVehicleName", "Sedan");

    EXPECT_EQ(store->getInt("AllCoins"), 1500);
    EXPECT_EQ(store->getFloat("GameVolume"), 0.75f);
    EXPECT_EQ(store->getString("SelectedVehicleName"), "Sedan");

    // Missing keys and keys of another type read as the caller's default.
    EXPECT_EQ(store->getInt("Missing", 7), 7);
    EXPECT_EQ(store->getFloat("AllCoins", 2.5f), 2.5f);
    EXPECT_EQ(store->getString("AllCoins", "none"), "none");
    EXPECT_EQ(store->getInt("GameVolume", -1), -1);
    EXPECT_EQ(store->getInt("SelectedVehicleName"), 0);

    // A set replaces the type as well as the value.
    store->setString("AllCoins", "lots");
    EXPECT_EQ(store->getInt("AllCoins", -1), -1);
    EXPECT_EQ(store->getString("AllCoins"), "lots");
}

TEST(KeyValueStore, HasDeleteAndDeleteAll) {
    std::unique_ptr<KeyValueStore> store = KeyValueStore::openMemory();
    store->setInt("ArcadeLevelStars_3", 2);
    store->setString("MISSIONS_DATA", "{}");
    EXPECT_TRUE(store->hasKey("ArcadeLevelStars_3"));
    EXPECT_FALSE(store->hasKey("ArcadeLevelStars_4"));

    store->deleteKey("ArcadeLevelStars_3");
    store->deleteKey("NeverStored");
    EXPECT_FALSE(store->hasKey("ArcadeLevelStars_3"));
    EXPECT_TRUE(store->hasKey("MISSIONS_DATA"));

    store->deleteAll();
    EXPECT_FALSE(store->hasKey("MISSIONS_DATA"));
    EXPECT_TRUE(store->flush());
}

TEST_F(KeyValueStoreFileTest, FlushedValuesSurviveReopenBitExact) {
    const float floats[] = {0.1f,
                            -0.0f,
                            1e-7f,
                            3.4e38f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::bit_cast<float>(0x7fc00123u)}; // a NaN with a payload
    {
        std::unique_ptr<KeyValueStore> store = open();
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(fs::exists(m_path)) << "parent folders are created";
        store->setInt("AllCoins", std::numeric_limits<int>::min());
        store->setInt("ArcadeUnlockedLevel", std::numeric_limits<int>::max());
        for (size_t i = 0; i < std::size(floats); ++i) store->setFloat("f" + std::to_string(i), floats[i]);
        store->setString("AllCarsData", "[{\"name\":\"Sedan\",\"isPurchased\":true}]");
        store->setString("Empty", "");
        ASSERT_TRUE(store->flush());
        // Reads after a flush still see the same values.
        EXPECT_EQ(store->getInt("AllCoins"), std::numeric_limits<int>::min());
    }
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("AllCoins"), std::numeric_limits<int>::min());
    EXPECT_EQ(store->getInt("ArcadeUnlockedLevel"), std::numeric_limits<int>::max());
    for (size_t i = 0; i < std::size(floats); ++i) {
        const std::string key = "f" + std::to_string(i);
        ASSERT_TRUE(store->hasKey(key)) << key;
        EXPECT_EQ(std::bit_cast<uint32_t>(store->getFloat(key, 42.0f)), std::bit_cast<uint32_t>(floats[i])) << key;
    }
    EXPECT_EQ(store->getString("AllCarsData"), "[{\"name\":\"Sedan\",\"isPurchased\":true}]");
    EXPECT_TRUE(store->hasKey("Empty"));
    EXPECT_EQ(store->getString("Empty", "default"), "");
}

TEST_F(KeyValueStoreFileTest, CleanExitWritesUnflushedChanges) {
    {
        std::unique_ptr<KeyValueStore> store = open();
        store->setInt("AllCoins", 10);
        store->setString("Sold", "x");
        ASSERT_TRUE(store->flush());
        store->setInt("AllCoins", 20);
        store->deleteKey("Sold");
        store->setFloat("GameVolume", 0.5f);
    } // no flush: the destructor writes them
    std::unique_ptr<KeyValueStore> store = open();
    EXPECT_EQ(store->getInt("AllCoins"), 20);
    EXPECT_FALSE(store->hasKey("Sold"));
    EXPECT_EQ(store->getFloat("GameVolume"), 0.5f);
}

TEST_F(KeyValueStoreFileTest, DeletesReachTheFile) {
    {
        std::unique_ptr<KeyValueStore> store = open();
        store->setInt("a", 1);
        store->setInt("b", 2);
        ASSERT_TRUE(store->flush());
        store->deleteKey("a");
        ASSERT_TRUE(store->flush());
    }
    {
        std::unique_ptr<KeyValueStore> store = open();
        EXPECT_FALSE(store->hasKey("a"));
        EXPECT_EQ(store->getInt("b"), 2);
        store->deleteAll();
        store->setInt("c", 3); // written after the wipe: survives it
        ASSERT_TRUE(store->flush());
    }
    std::unique_ptr<KeyValueStore> store = open();
    EXPECT_FALSE(store->hasKey("b"));
    EXPECT_EQ(store->getInt("c"), 3);
}

TEST_F(KeyValueStoreFileTest, HostileKeysAndValuesRoundTrip) {
    const std::string big(100 * 1024, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"quote\"s and 'single'", "value with \"quotes\" and 'apostrophes'"},
        {"'; DROP TABLE entries; --", "'); DELETE FROM entries; --"},
        {"Robert'); DROP TABLE entries;--", "\\0 \\n backslashes \\"},
        {"unicode \xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97", "Ma\xC8\x99ina \xE6\xB1\xBD\xE8\xBD\xA6 \xF0\x9F\x8F\x81"},
        {"with\nnewline\tand tab", "line1\nline2\r\n"},
        {std::string("embedded\0nul", 12), std::string("value\0with\0nuls", 15)},
        {"", "empty key"},
        {"big", big},
        {big + "-key", "big key"},
    };
    {
        std::unique_ptr<KeyValueStore> store = open();
        for (const auto& [key, value] : cases) store->setString(key, value);
        ASSERT_TRUE(store->flush());
    }
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    for (const auto& [key, value] : cases) {
        ASSERT_TRUE(store->hasKey(key)) << key.substr(0, 40);
        EXPECT_EQ(store->getString(key), value) << key.substr(0, 40);
    }
}

TEST_F(KeyValueStoreFileTest, FlushedWriteSurvivesAKilledProcess) {
    ASSERT_TRUE(fs::exists(TEST_HELPER_EXE)) << TEST_HELPER_EXE;
    const std::string value = "{\"selectedMap\":1,\"maps\":[\"it's \\\"quoted\\\"\"]}";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(TEST_HELPER_EXE, TEST_HELPER_EXE, m_path.c_str(), "MISSIONS_DATA", value.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);

    std::string said;
    pollfd waitFor{out[0], POLLIN, 0};
    while (said.find("flushed\n") == std::string::npos && poll(&waitFor, 1, 10000) > 0) {
        char buffer[64];
        const ssize_t n = read(out[0], buffer, sizeof(buffer));
        if (n <= 0) break;
        said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(said, "flushed\n");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child must die without a clean exit";

    LogCapture log;
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getString("MISSIONS_DATA"), value);
    EXPECT_FALSE(store->hasKey("MISSIONS_DATA.unflushed")) << "nothing after the flush reached the file";
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_FALSE(fs::exists(m_path + ".corrupt"));
}

TEST_F(KeyValueStoreFileTest, GarbageFileIsMovedAsideAndTheStoreStartsEmpty) {
    fs::create_directories(fs::path(m_path).parent_path());
    const std::string garbage = std::string("this is not a database\0\xff\xfe", 26) + std::string(5000, 'g');
    std::ofstream(m_path, std::ios::binary) << garbage;

    LogCapture log;
    {
        std::unique_ptr<KeyValueStore> store = KeyValueStore::openFile(m_path);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(hasErrorContaining(log, "is not a readable store")) << "an error names the problem";
        EXPECT_FALSE(store->hasKey("AllCoins"));
        store->setInt("AllCoins", 5);
        ASSERT_TRUE(store->flush());
    }
    EXPECT_EQ(readFile(m_path + ".corrupt"), garbage) << "the user's file is kept untouched";

    std::unique_ptr<KeyValueStore> store = open();
    EXPECT_EQ(store->getInt("AllCoins"), 5);
}

TEST_F(KeyValueStoreFileTest, DamagedDatabaseIsMovedAside) {
    {
        std::unique_ptr<KeyValueStore> store = open();
        for (int i = 0; i < 500; ++i) store->setString("key" + std::to_string(i), std::string(200, 'v'));
        ASSERT_TRUE(store->flush());
    }
    // Keep the header, scribble over the pages behind it.
    {
        std::fstream file(m_path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 + 100);
        const std::string junk(8192, '\x5a');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    LogCapture log;
    std::unique_ptr<KeyValueStore> store = KeyValueStore::openFile(m_path);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(hasErrorContaining(log, "is not a readable store"));
    EXPECT_TRUE(fs::exists(m_path + ".corrupt"));
    EXPECT_FALSE(store->hasKey("key1"));
}

TEST_F(KeyValueStoreFileTest, UnusablePathGivesNullWithAnError) {
    std::ofstream(m_dir / "plainfile") << "x";
    LogCapture log;
    EXPECT_EQ(KeyValueStore::openFile((m_dir / "plainfile" / "sub" / "store.db").string()), nullptr);
    EXPECT_EQ(KeyValueStore::openFile(m_dir.string()), nullptr) << "a folder is not a store";
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
    EXPECT_TRUE(fs::is_directory(m_dir)) << "nothing was moved aside";
}

TEST_F(KeyValueStoreFileTest, FailedFlushKeepsChangesForTheNextOne) {
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    store->setInt("AllCoins", 100);
    ASSERT_TRUE(store->flush());

    // Another connection holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->setInt("AllCoins", 40);
    {
        LogCapture log;
        EXPECT_FALSE(store->flush());
        EXPECT_TRUE(hasErrorContaining(log, "(database is locked); 1 change stays pending"));
    }
    EXPECT_EQ(store->getInt("AllCoins"), 40) << "the value stays readable";

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store->flush());
    store.reset();
    EXPECT_EQ(open()->getInt("AllCoins"), 40);
}

TEST_F(KeyValueStoreFileTest, DefaultPathFollowsTheEnvironment) {
    {
        ScopedEnv path("DRIVEGAME_STORE_PATH", "/tmp/somewhere/custom.db");
        EXPECT_EQ(KeyValueStore::defaultPath(), "/tmp/somewhere/custom.db");
    }
    ScopedEnv noPath("DRIVEGAME_STORE_PATH", nullptr);
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/xdg");
        const std::string path = KeyValueStore::defaultPath();
        EXPECT_EQ(path.rfind("/data/xdg/drivegame/", 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 3), ".db");
        EXPECT_EQ(path.find('/', 20), std::string::npos) << "the user name is one file name: " << path;
    }
    {
        ScopedEnv relative("XDG_DATA_HOME", "relative/dir"); // ignored, as relative base paths must be
        EXPECT_EQ(KeyValueStore::defaultPath().rfind("/home/tester/.local/share/drivegame/", 0), 0u);
    }
    ScopedEnv noData("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(KeyValueStore::defaultPath().rfind("/home/tester/.local/share/drivegame/", 0), 0u);
}

TEST_F(KeyValueStoreFileTest, CurrentStoreOpensLazilyAndFallsBackToMemory) {
    {
        ScopedEnv path("DRIVEGAME_STORE_PATH", m_path.c_str());
        KeyValueStore::setCurrent(nullptr);
        KeyValueStore::current().setInt("AllCoins", 3);
        EXPECT_EQ(KeyValueStore::current().path(), m_path);
        KeyValueStore::setCurrent(nullptr); // the replaced store flushes as it goes
        EXPECT_EQ(open()->getInt("AllCoins"), 3);
    }
    {
        std::ofstream(m_dir / "plainfile") << "x";
        const std::string impossible = (m_dir / "plainfile" / "store.db").string();
        ScopedEnv path("DRIVEGAME_STORE_PATH", impossible.c_str());
        LogCapture log;
        KeyValueStore::setCurrent(nullptr);
        KeyValueStore& fallback = KeyValueStore::current();
        EXPECT_TRUE(hasErrorContaining(log, "stays in memory only"));
        EXPECT_TRUE(fallback.path().empty());
        fallback.setInt("AllCoins", 8);
        EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 8);
        EXPECT_TRUE(fallback.flush());
    }
    std::unique_ptr<KeyValueStore> installed = KeyValueStore::openMemory();
    KeyValueStore* expected = installed.get();
    KeyValueStore::setCurrent(std::move(installed));
    EXPECT_EQ(&KeyValueStore::current(), expected);
}
