/*
 * Exercises KeyValueStore in memory, on real files and against other processes, covering typed
 * reads, lasting writes, damaged files, exclusive ownership and the fallback to memory. The file
 * tests share a fixture that gives each its own path. They usually end a store's scope before the
 * path is opened again, because an open store holds its file and writes pending changes as it is
 * destroyed. Between two openings they alter the file through raw SQLite connections or plain byte
 * writes, and helper processes show what survives a kill. Reports are checked through a LogCapture
 * that has to exist before the logging call.
 */
#include "platform/store/KeyValueStore.h"

#include "platform/base/Log.h"

#include "helpers/HelperProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <chrono>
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <random>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using platform::KeyValueStore;
using platform::LogCapture;
using platform::LogLevel;

namespace {

// Matches a fragment of an Error line, so the tests do not depend on the rest of its wording.
bool hasErrorContaining(const LogCapture& log, std::string_view text) {
    for (const platform::LogEntry& entry : log.entries()) {
        if (entry.level == LogLevel::Error && entry.message.find(text) != std::string::npos) return true;
    }
    return false;
}

// Reads in binary mode, so the bytes compare exactly. A file that cannot be opened gives an empty
// string, the same result as an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Copies the old value before changing anything, because setenv may invalidate the pointer
    // that getenv returned. A null value means the variable is to be absent.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // An empty m_old means the variable did not exist, so it is removed again and not set to an
    // empty string. Nested objects for the same name unwind correctly because they are destroyed
    // in reverse order.
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the tests here pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

using testing_support::HelperChild;
using testing_support::readFrom;

HelperChild spawnHelper(const std::vector<std::string>& args) {
    return testing_support::spawnHelperProcess(TEST_HELPER_EXE, args);
}

// A helper started with the given arguments once it printed word; its output is no longer read.
HelperChild startHelper(const std::vector<std::string>& args, std::string_view word) {
    HelperChild child = spawnHelper(args);
    // A failed start is handed back as it is; callers assert on pid before they signal or wait for
    // the child. A kill with pid 0 or -1 would reach other processes.
    if (child.pid <= 0) return child;
    // Allows up to ten seconds and does not report here whether the word came, which is why
    // callers compare child.said with it.
    readFrom(child, word, std::chrono::seconds(10));
    close(child.out);
    child.out = -1;
    return child;
}

// Each test gets its own folder, removed afterwards.
class KeyValueStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs side by side out of each other's folders.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("kvstore-" + std::to_string(getpid()) + "-" + info->name());
        // Clears what a crashed run with the same process id may have left behind.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The "nested" folder is deliberately not created here, so opening a store has to make it.
        // Tests that loop delete just this folder to start over while m_dir stays.
        m_path = (m_dir / "nested" / "player.db").string();
    }
    // The error_code overload does not throw, so a folder that cannot be fully removed does not
    // turn a finished test into a failure.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Uses EXPECT_NE because gtest's fatal assertions work only in functions returning void. A
    // failed open therefore still returns null, and the caller has to stop by itself.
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
    // There is no conversion between types: the stored int 1500 is not offered as 1500.0f, the
    // caller gets 2.5f.
    EXPECT_EQ(store->getFloat("AllCoins", 2.5f), 2.5f);
    EXPECT_EQ(store->getString("AllCoins", "none"), "none");
    EXPECT_EQ(store->getInt("GameVolume", -1), -1);
    EXPECT_EQ(store->getInt("SelectedVehicleName"), 0);

    // A set replaces the type as well as the value.
    store->setString("AllCoins", "lots");
    // The old int must not linger under the key: it has one value of one type at a time.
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
    // Deleting a key that was never stored has no effect on the others.
    store->deleteKey("NeverStored");
    EXPECT_FALSE(store->hasKey("ArcadeLevelStars_3"));
    EXPECT_TRUE(store->hasKey("MISSIONS_DATA"));

    store->deleteAll();
    EXPECT_FALSE(store->hasKey("MISSIONS_DATA"));
    // A store opened in memory on purpose reports a successful flush. The memory store that
    // current() falls back to reports failure instead, because there the caller expected a file.
    EXPECT_TRUE(store->flush());
}

TEST_F(KeyValueStoreFileTest, FlushedValuesSurviveReopenBitExact) {
    // These values need their exact bits kept: a decimal detour could lose the smallest subnormal
    // or the NaN's payload, and 0.0 equals -0.0 in an ordinary comparison.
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
        for (size_t i = 0; i < std::size(floats); ++i) store->setFloat(std::string("f").append(std::to_string(i)), floats[i]);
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
        // Checked first, because a missing key would otherwise show up only as the bits of the
        // default 42.0f.
        ASSERT_TRUE(store->hasKey(key)) << key;
        EXPECT_EQ(std::bit_cast<uint32_t>(store->getFloat(key, 42.0f)), std::bit_cast<uint32_t>(floats[i])) << key;
    }
    EXPECT_EQ(store->getString("AllCarsData"), "[{\"name\":\"Sedan\",\"isPurchased\":true}]");
    EXPECT_TRUE(store->hasKey("Empty"));
    // An empty string is a stored value, so the caller's default must not replace it.
    EXPECT_EQ(store->getString("Empty", "default"), "");
}

TEST_F(KeyValueStoreFileTest, CleanExitWritesUnflushedChanges) {
    {
        std::unique_ptr<KeyValueStore> store = open();
        store->setInt("AllCoins", 10);
        store->setString("Sold", "x");
        ASSERT_TRUE(store->flush());
        // The three unflushed changes differ in kind: a replaced value, a deletion and a new key.
        // The file already holds 10 and "x", so skipping any of them would show after the reopen.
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
        // Here "b" comes from an earlier session and exists in the file, so the wipe has to reach
        // the stored rows as well as values set since opening.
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
    // Quotes and SQL fragments would break statements built by joining text. Strings with embedded
    // NULs are built with explicit lengths, 12 and 15, since a plain literal would stop at the
    // first NUL and leave "embedded". The empty key is a valid key, and the 100 KiB strings are
    // far larger than a database page.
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
        // Cut to 40 characters so that a failure on the 100 KiB key does not flood the output.
        ASSERT_TRUE(store->hasKey(key)) << key.substr(0, 40);
        EXPECT_EQ(store->getString(key), value) << key.substr(0, 40);
    }
}

TEST_F(KeyValueStoreFileTest, FlushedWriteSurvivesAKilledProcess) {
    ASSERT_TRUE(fs::exists(TEST_HELPER_EXE)) << TEST_HELPER_EXE;
    const std::string value = "{\"selectedMap\":1,\"maps\":[\"it's \\\"quoted\\\"\"]}";
    // Returning with "flushed" in child.said means the helper has announced its flush, so the kill
    // below comes after the point where the value must be on disk.
    const HelperChild child = startHelper({m_path, "MISSIONS_DATA", value}, "flushed\n");
    ASSERT_GT(child.pid, 0);
    // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to write anything.
    kill(child.pid, SIGKILL);
    int status = 0;
    // Waits until the child is really gone. Its hold on the store lasts as long as the process,
    // and opening earlier could be refused.
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    ASSERT_EQ(child.said, "flushed\n");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child must die without a clean exit";

    LogCapture log;
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getString("MISSIONS_DATA"), value);
    EXPECT_FALSE(store->hasKey("MISSIONS_DATA.unflushed")) << "nothing after the flush reached the file";
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_FALSE(fs::exists(m_path + ".corrupt"));
}

TEST_F(KeyValueStoreFileTest, KillsDuringFlushedWritesLoseNoAcknowledgedWrite) {
    ASSERT_TRUE(fs::exists(TEST_HELPER_EXE)) << TEST_HELPER_EXE;
    std::mt19937 random(4711);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        // Each trial starts without a file, so a count left by the previous trial cannot pass for
        // this one's.
        fs::remove_all(fs::path(m_path).parent_path());
        HelperChild child = spawnHelper({m_path, "AllCoins", "", "count"});
        ASSERT_GT(child.pid, 0);
        // Read the acknowledgements for a random while, then kill mid-write.
        readFrom(child, "", std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 60)(random)));
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
        // The pipe still holds lines the child printed before it died. Leaving them unread would
        // make the last acknowledged number too small and the upper bound below would fail.
        readFrom(child, "", std::chrono::seconds(5)); // what it acknowledged before it died, up to the end
        close(child.out);
        const std::string& said = child.said;
        // Only lines that end in a newline count, because the kill may have cut the last number in
        // half.
        const size_t lastLine = said.rfind('\n');
        if (lastLine == std::string::npos) continue; // killed before the first flush
        // For "1\n2\n3\n" lastLine is 5 and start is 3, so the text from position 4 gives 3. For
        // "1\n2\n3" the unfinished 3 is passed over: lastLine is 3, start is 1, and stoi reads "2"
        // and stops at the newline. With a single line start is npos and reading begins at 0.
        const size_t start = said.rfind('\n', lastLine - 1);
        const int acknowledged = std::stoi(said.substr(start == std::string::npos ? 0 : start + 1));

        LogCapture log;
        std::unique_ptr<KeyValueStore> store = open();
        ASSERT_NE(store, nullptr);
        const int stored = store->getInt("AllCoins", -1);
        EXPECT_GE(stored, acknowledged) << "an acknowledged flush was lost";
        // One more than acknowledged is allowed, since the child may have flushed the next number
        // and died before printing it.
        EXPECT_LE(stored, acknowledged + 1);
        EXPECT_EQ(log.count(LogLevel::Error), 0u) << "nothing is damaged";
    }
}

TEST_F(KeyValueStoreFileTest, GarbageFileIsMovedAsideAndTheStoreStartsEmpty) {
    fs::create_directories(fs::path(m_path).parent_path());
    // The explicit length carries the NUL and the bytes behind it into the string; without it the
    // text would end at "database".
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
        // About 100,000 bytes of values spread over many pages, so the region overwritten below
        // holds real data.
        for (int i = 0; i < 500; ++i) store->setString("key" + std::to_string(i), std::string(200, 'v'));
        ASSERT_TRUE(store->flush());
    }
    // Keep the header, scribble over the pages behind it.
    {
        std::fstream file(m_path, std::ios::in | std::ios::out | std::ios::binary);
        // Overwrites bytes 4196 to 12387. SQLite's 100-byte header at the start stays intact, so
        // the file still passes for a database and the damage shows only when later pages are
        // examined.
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
    // A regular file in the middle of the path makes it impossible to create the folders below it.
    std::ofstream(m_dir / "plainfile") << "x";
    LogCapture log;
    EXPECT_EQ(KeyValueStore::openFile((m_dir / "plainfile" / "sub" / "store.db").string()), nullptr);
    EXPECT_EQ(KeyValueStore::openFile(m_dir.string()), nullptr) << "a folder is not a store";
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
    // A folder at the store's path is refused, not renamed the way an unreadable file is.
    EXPECT_TRUE(fs::is_directory(m_dir)) << "nothing was moved aside";
}

TEST_F(KeyValueStoreFileTest, FailedFlushKeepsChangesForTheNextOne) {
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    store->setInt("AllCoins", 100);
    ASSERT_TRUE(store->flush());

    // Another connection holds the write lock.
    sqlite3* other = nullptr;
    // A raw SQLite connection can still open and lock the file while the store is open, so the
    // store's own hold keeps out other stores only.
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->setInt("AllCoins", 40);
    {
        LogCapture log;
        EXPECT_FALSE(store->flush());
        // Only the new value 40 counts as pending, since 100 was flushed before the lock was
        // taken.
        EXPECT_TRUE(hasErrorContaining(log, "(database is locked); 1 change stays pending"));
    }
    EXPECT_EQ(store->getInt("AllCoins"), 40) << "the value stays readable";

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // No new set comes before this call: the failed flush must have kept the change for it to
    // write.
    EXPECT_TRUE(store->flush());
    // Gives up the file first; otherwise the open in the next line would be refused.
    store.reset();
    EXPECT_EQ(open()->getInt("AllCoins"), 40);
}

TEST_F(KeyValueStoreFileTest, DefaultPathFollowsTheEnvironment) {
    {
        // An explicit path wins over the other variables and is returned unchanged.
        ScopedEnv path("DRIVEGAME_STORE_PATH", "/tmp/somewhere/custom.db");
        EXPECT_EQ(KeyValueStore::defaultPath(), "/tmp/somewhere/custom.db");
    }
    // These two stay in force to the end of the test, so the blocks below see a fixed HOME and no
    // explicit path.
    ScopedEnv noPath("DRIVEGAME_STORE_PATH", nullptr);
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/xdg");
        const std::string path = KeyValueStore::defaultPath();
        EXPECT_EQ(path.rfind("/data/xdg/drivegame/", 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 3), ".db");
        // "/data/xdg/drivegame/" is 20 characters long, so the search covers just the part behind
        // it. A slash there would put the file in a further subfolder.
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
        // Dropping the current store makes the next current() open one anew, which is when the
        // changed environment takes effect.
        KeyValueStore::setCurrent(nullptr);
        KeyValueStore::current().setInt("AllCoins", 3);
        EXPECT_EQ(KeyValueStore::current().path(), m_path);
        KeyValueStore::setCurrent(nullptr); // the replaced store flushes as it goes
        // Opening the same path works only because setCurrent destroyed the previous store, which
        // wrote the 3 and gave up its hold.
        EXPECT_EQ(open()->getInt("AllCoins"), 3);
    }
    {
        std::ofstream(m_dir / "plainfile") << "x";
        // The parent of this path is a regular file, so neither the folder nor the store can be
        // created.
        const std::string impossible = (m_dir / "plainfile" / "store.db").string();
        ScopedEnv path("DRIVEGAME_STORE_PATH", impossible.c_str());
        LogCapture log;
        KeyValueStore::setCurrent(nullptr);
        KeyValueStore& fallback = KeyValueStore::current();
        EXPECT_TRUE(hasErrorContaining(log, "stays in memory only and is NOT saved"));
        EXPECT_TRUE(fallback.path().empty());
        EXPECT_FALSE(fallback.savesToDisk());
        fallback.setInt("AllCoins", 8);
        // The fallback stays installed: a second current() returns the same values and does not
        // start another empty store.
        EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 8);
        // Nothing reaches a disk: the flush says so.
        EXPECT_FALSE(fallback.flush());
        EXPECT_TRUE(hasErrorContaining(log, "nothing is saved"));
    }
    std::unique_ptr<KeyValueStore> installed = KeyValueStore::openMemory();
    // Taken before the move, which leaves installed null. The memory store remains current after
    // the test, so later calls to current() in this process get it and do not open a file.
    KeyValueStore* expected = installed.get();
    KeyValueStore::setCurrent(std::move(installed));
    EXPECT_EQ(&KeyValueStore::current(), expected);
}

namespace {

// Runs SQL on the file behind the store's back, as another program (or damage) would.
void rawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // A fatal assertion inside a helper leaves only the helper; the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    // On an error sqlite3_exec allocates the message and the caller has to release it. After
    // success the pointer is null, which sqlite3_free ignores.
    sqlite3_free(message);
    sqlite3_close(db);
}

std::string rawText(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return out;
    sqlite3_stmt* stmt = nullptr;
    // Only the first column of the first row is read. A failed statement, no row and a NULL all
    // give an empty string.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        // The text belongs to the statement, so it is copied before sqlite3_finalize releases it.
        // The copy ends at the first NUL.
        if (const unsigned char* text = sqlite3_column_text(stmt, 0)) out = reinterpret_cast<const char*>(text);
    }
    // Has to come before the close, which SQLite refuses while a statement is open. Finalizing a
    // null statement does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

} // namespace

TEST_F(KeyValueStoreFileTest, StoreRunsOnTheWriteAheadLog) {
    std::unique_ptr<KeyValueStore> store = open();
    store->setInt("AllCoins", 1);
    ASSERT_TRUE(store->flush());
    // The write-ahead mode is recorded in the database file, so this separate connection sees what
    // the store chose.
    EXPECT_EQ(rawText(m_path, "PRAGMA journal_mode"), "wal");
}

TEST_F(KeyValueStoreFileTest, StoreThatCannotOpenIsReportedAndNeverSavesSilently) {
    const std::string readOnlyDir = (m_dir / "readonly").string();
    fs::create_directories(readOnlyDir);
    // Without write permission no file can be created in the folder, though it can still be listed
    // and entered.
    fs::permissions(readOnlyDir, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* name;
        std::function<std::string()> prepare; // returns the path to open
    };
    // Lives outside the lambdas so that the store opened by the second case keeps holding the file
    // while the loop body tries to open it. In the first case it stays null.
    std::unique_ptr<KeyValueStore> holder;
    const Case cases[] = {
        {"a new path in a read-only folder",
         [&] {
             // Permissions do not stop root: a folder of the process file system does.
             return geteuid() == 0 ? std::string("/proc/self/drivegame-store.db") : readOnlyDir + "/player.db";
         }},
        {"a store held by someone else",
         [&] {
             holder = KeyValueStore::openFile(m_path);
             return m_path;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::path(m_path).parent_path());
        const std::string path = c.prepare();
        {
            LogCapture log;
            // The second argument limits the wait for a held store in milliseconds, and a short
            // one keeps the test quick.
            EXPECT_EQ(KeyValueStore::openFile(path, 50), nullptr);
            EXPECT_GE(log.count(LogLevel::Error), 1u);
        }
        ScopedEnv env("DRIVEGAME_STORE_PATH", path.c_str());
        LogCapture log;
        KeyValueStore::setCurrent(nullptr);
        KeyValueStore& store = KeyValueStore::current();
        // Although openFile gave null, current() still returns a usable store. That makes
        // savesToDisk and the failing flush the way for a caller to learn that nothing is kept.
        EXPECT_FALSE(store.savesToDisk());
        store.setInt("AllCoins", 250);
        EXPECT_FALSE(store.flush()) << "nothing reached the disk";
        EXPECT_TRUE(hasErrorContaining(log, "nothing is saved"));
        // Replaces the fallback while the environment still names the bad path, so nothing later
        // in the process meets it.
        KeyValueStore::setCurrent(KeyValueStore::openMemory());
        holder.reset();
    }
    fs::permissions(readOnlyDir, fs::perms::owner_all);
}

TEST_F(KeyValueStoreFileTest, StoreIsHeldForTheLifeOfItsOwner) {
    {
        std::unique_ptr<KeyValueStore> first = open();
        first->setInt("AllCoins", 10);
        ASSERT_TRUE(first->flush());
        LogCapture log;
        // The second open happens in the same process and is refused as well, so the hold belongs
        // to one store object and not to the process as a whole.
        EXPECT_EQ(KeyValueStore::openFile(m_path, 30), nullptr) << "a second owner would overwrite the first's coins";
        EXPECT_TRUE(hasErrorContaining(log, "in use by another process"));
    }
    EXPECT_EQ(open()->getInt("AllCoins"), 10) << "free again once its owner is gone";
}

TEST_F(KeyValueStoreFileTest, StoreHeldByAnotherProcessIsWaitedForThenReported) {
    ASSERT_TRUE(fs::exists(TEST_HELPER_EXE)) << TEST_HELPER_EXE;
    // The helper keeps running after it prints the word, so it still holds the store during the
    // checks below.
    const HelperChild child = startHelper({m_path, "AllCarsData", "[]"}, "flushed\n");
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(child.said, "flushed\n");
    {
        LogCapture log;
        // The limit passed here comes back in the report as "waited 100 ms".
        EXPECT_EQ(KeyValueStore::openFile(m_path, 100), nullptr);
        EXPECT_TRUE(hasErrorContaining(log, "in use by another process"));
        EXPECT_TRUE(hasErrorContaining(log, "waited 100 ms"));
    }
    kill(child.pid, SIGKILL);
    // Once the child is reaped its hold is gone, so the next open needs no clean shutdown on the
    // other side.
    waitpid(child.pid, nullptr, 0);
    // The hold dies with its process, however it ends.
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getString("AllCarsData"), "[]");
}

TEST_F(KeyValueStoreFileTest, MovingAsideNeverReplacesAnEarlierCopy) {
    fs::create_directories(fs::path(m_path).parent_path());
    // Takes ".corrupt" for n = 0 and ".corrupt.1" to ".corrupt.999" for the others, 1000 names in
    // all. The next free one is ".corrupt.1000", so the search for a name must not give up at a
    // thousand.
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = n == 0 ? m_path + ".corrupt" : m_path + ".corrupt." + std::to_string(n);
        std::ofstream(aside, std::ios::binary) << "earlier " << n;
    }
    std::ofstream(m_path, std::ios::binary) << "the 1001st unreadable file";
    // The temporary store is destroyed at the end of this statement, before the copies are read.
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(readFile(m_path + ".corrupt.999"), "earlier 999");
    EXPECT_EQ(readFile(m_path + ".corrupt"), "earlier 0");
    EXPECT_EQ(readFile(m_path + ".corrupt.1000"), "the 1001st unreadable file");
}

TEST_F(KeyValueStoreFileTest, ValueWithAFailedChecksumReadsAsTheDefaultAndIsReported) {
    {
        std::unique_ptr<KeyValueStore> store = open();
        store->setInt("AllCoins", 1500);
        store->setFloat("GameVolume", 0.75f);
        store->setString("SelectedVehicleName", "Sedan");
        store->setInt("ArcadeUnlockedLevel", 4);
        ASSERT_TRUE(store->flush());
    }
    // Content damage SQLite's own checks cannot see: the rows stay well-formed.
    rawExec(m_path, "UPDATE entries SET value = 999999 WHERE key = 'AllCoins';"
                    "UPDATE entries SET value = 7.5 WHERE key = 'GameVolume';"
                    "UPDATE entries SET value = 'Truck' WHERE key = 'SelectedVehicleName';");
    {
        LogCapture log;
        std::unique_ptr<KeyValueStore> store = open();
        ASSERT_NE(store, nullptr);
        // The altered 999999 is a perfectly good int, so only the checksum stored beside it can
        // show that it is not what was written.
        EXPECT_EQ(store->getInt("AllCoins", -1), -1);
        EXPECT_EQ(store->getFloat("GameVolume", 1.0f), 1.0f);
        EXPECT_EQ(store->getString("SelectedVehicleName", "none"), "none");
        EXPECT_EQ(store->getInt("ArcadeUnlockedLevel"), 4) << "undamaged values still load";
        for (const char* key : {"'AllCoins'", "'GameVolume'", "'SelectedVehicleName'"})
            EXPECT_TRUE(hasErrorContaining(log, std::string("key ") + key + " in")) << key;
        // Unlike a file that cannot be read at all, this one stays in use with its good rows, and
        // a copy is set aside as evidence.
        EXPECT_TRUE(hasErrorContaining(log, "kept a copy of the damaged store"));
    }
    EXPECT_EQ(rawText(m_path + ".corrupt", "SELECT value FROM entries WHERE key = 'SelectedVehicleName'"), "Truck")
        << "the damaged file is kept aside as it was";
    LogCapture log;
    std::unique_ptr<KeyValueStore> store = open();
    // The first open has removed the damaged rows from the live file. If they stayed, each start
    // would report them again and might add another copy.
    EXPECT_EQ(log.count(LogLevel::Error), 0u) << "reported once; the live file dropped the damaged rows";
    EXPECT_EQ(store->getInt("ArcadeUnlockedLevel"), 4);
}

TEST_F(KeyValueStoreFileTest, StoreWrittenBeforeChecksumsReadsAsItIs) {
    fs::create_directories(fs::path(m_path).parent_path());
    // This older layout has no checksum column. The types are 0 for int, 1 for float and 2 for
    // string, as the reads below show.
    rawExec(m_path, "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                    "INSERT INTO entries VALUES ('AllCoins', 0, 2400), ('GameVolume', 1, 0.5),"
                    "('AllCarsData', 2, '[{\"name\":\"Sedan\"}]');");
    {
        LogCapture log;
        std::unique_ptr<KeyValueStore> store = open();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(log.count(LogLevel::Error), 0u);
        EXPECT_EQ(store->getInt("AllCoins"), 2400);
        EXPECT_EQ(store->getFloat("GameVolume"), 0.5f);
        EXPECT_EQ(store->getString("AllCarsData"), "[{\"name\":\"Sedan\"}]");
    }
    // The old rows got their checksums as they were read: damage now shows.
    rawExec(m_path, "UPDATE entries SET value = 99999999 WHERE key = 'AllCoins'");
    LogCapture log;
    std::unique_ptr<KeyValueStore> store = open();
    // Had the row still been without a checksum, the altered value would have been accepted as it
    // is, as 2400 was above.
    EXPECT_EQ(store->getInt("AllCoins", -1), -1);
    EXPECT_EQ(store->getString("AllCarsData"), "[{\"name\":\"Sedan\"}]");
    EXPECT_TRUE(hasErrorContaining(log, "key 'AllCoins'"));
}

TEST_F(KeyValueStoreFileTest, RandomByteDamageNeverChangesAValueSilently) {
    std::map<std::string, std::string> written;
    // Each key has its own value, for example key2 holds value-15838, so a value that turns up
    // under the wrong key is noticed too.
    for (int i = 0; i < 40; ++i) written["key" + std::to_string(i)] = "value-" + std::to_string(i * 7919);
    std::mt19937 random(20261227);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        fs::remove_all(fs::path(m_path).parent_path());
        {
            std::unique_ptr<KeyValueStore> store = open();
            for (const auto& [key, value] : written) store->setString(key, value);
            store->setInt("AllCoins", 123456);
        }
        std::string bytes = readFile(m_path);
        ASSERT_GT(bytes.size(), 200u);
        const int damage = std::uniform_int_distribution<int>(1, 16)(random);
        for (int d = 0; d < damage; ++d) {
            const size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
            // XOR with a number from 1 to 255 changes the byte on each hit; 0 is left out because
            // it would do nothing.
            bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
        }
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << bytes;

        LogCapture log;
        std::unique_ptr<KeyValueStore> store = KeyValueStore::openFile(m_path);
        // Whatever was hit, opening has to give a store, if need be an empty one after moving the
        // file aside.
        ASSERT_NE(store, nullptr);
        for (const auto& [key, value] : written) {
            const std::string read = store->getString(key, "<default>");
            // A damaged value may be lost and read as the default, but no third result is
            // accepted.
            EXPECT_TRUE(read == value || read == "<default>") << key << " read as '" << read << "'";
        }
        const int coins = store->getInt("AllCoins", -1);
        EXPECT_TRUE(coins == 123456 || coins == -1) << coins;
    }
}

TEST_F(KeyValueStoreFileTest, TerminationSignalsQuitCleanlyAndFlush) {
    ASSERT_TRUE(fs::exists(TEST_HELPER_EXE)) << TEST_HELPER_EXE;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(fs::path(m_path).parent_path());
        // Waits for "ready" before signalling, because a signal that came before the helper had
        // installed its handling would simply end it.
        const HelperChild child = startHelper({m_path, "AllCoins.text", "4200", "signal"}, "ready\n");
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ(child.said, "ready\n");
        kill(child.pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        // WIFEXITED is true only if the process ended by itself; death by the signal's default
        // action would fail here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a clean exit, status " << status;

        std::unique_ptr<KeyValueStore> store = open();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->getString("AllCoins.text"), "4200") << "the unflushed write reached the file";
        // The helper leaves a mark under a key of its own for each kind of handler, so the
        // handlers must run before the last write to the file.
        EXPECT_EQ(store->getInt("AllCoins.text.paused"), 1) << "pause handlers ran";
        EXPECT_EQ(store->getInt("AllCoins.text.quit"), 1) << "quit handlers ran";
    }
}

// Files at the store's path that are not ours: each is moved aside byte for byte, never written into.
TEST_F(KeyValueStoreFileTest, FileThatIsNotOursIsMovedAsideUntouchedAndReported) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* reason; // in the error line
    };
    auto writeBytes = [&](const std::string& bytes) { std::ofstream(m_path, std::ios::binary) << bytes; };
    // Leaves a closed, valid store behind; its scope has ended before a case edits the bytes.
    auto savedStore = [&] {
        std::unique_ptr<KeyValueStore> store = open();
        store->setInt("AllCoins", 5);
        ASSERT_TRUE(store->flush());
    };
    // The view offers the right column names, so a plain SELECT on it would succeed. It is still
    // refused, which means that the kind of object has to be checked and not just whether a query
    // works. Each case also names the reason expected in the error line.
    const Case cases[] = {
        {"a store cut to 0 bytes", [&] { writeBytes(""); }, "empty"},
        {"a store cut to 1 byte", [&] { writeBytes("S"); }, "cut short"},
        {"another program's database",
         [&] { rawExec(m_path, "CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)"); },
         "another program"},
        {"a table of another shape",
         [&] { rawExec(m_path, "CREATE TABLE entries (id INTEGER PRIMARY KEY, payload BLOB)"); }, "another shape"},
        {"a view in place of the table",
         [&] { rawExec(m_path, "CREATE VIEW entries AS SELECT 'AllCoins' AS key, 0 AS type, 5 AS value"); },
         "another program"},
        {"a store whose header asks for a newer writer",
         [&] {
             savedStore();
             std::fstream file(m_path, std::ios::in | std::ios::out | std::ios::binary);
             // Byte 18 of an SQLite header is the format version needed for writing, where 1 and 2
             // are the known values. With 3, SQLite would open the file only for reading.
             file.seekp(18);
             file.put('\x03');
         },
         "format versions 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::path(m_path).parent_path());
        fs::create_directories(fs::path(m_path).parent_path());
        c.prepare();
        // Taken after prepare and before the open, so any byte the store writes into the foreign
        // file shows up in the comparison below.
        const std::string before = readFile(m_path);
        {
            LogCapture log;
            std::unique_ptr<KeyValueStore> store = KeyValueStore::openFile(m_path);
            ASSERT_NE(store, nullptr);
            EXPECT_TRUE(hasErrorContaining(log, "is not a readable store")) << "reported";
            EXPECT_TRUE(hasErrorContaining(log, c.reason));
            EXPECT_FALSE(store->hasKey("AllCoins")) << "starts empty";
            store->setInt("AllCoins", 9);
            EXPECT_TRUE(store->flush());
        }
        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
        EXPECT_TRUE(readFile(m_path + ".corrupt") == before) << "the file is kept aside, never written into";
        LogCapture log;
        std::unique_ptr<KeyValueStore> store = open();
        EXPECT_EQ(store->getInt("AllCoins"), 9);
        EXPECT_EQ(log.count(LogLevel::Error), 0u);
    }
}

// A file that SQLite opens but whose check fails is not used in place.
TEST_F(KeyValueStoreFileTest, DatabaseFailingItsIntegrityCheckIsMovedAside) {
    {
        std::unique_ptr<KeyValueStore> store = open();
        store->setInt("AllCoins", 5);
        ASSERT_TRUE(store->flush());
    }
    // A NULL where the schema forbids one: only the check sees it, every row still reads.
    rawExec(m_path, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = "
                    "replace(sql, 'type INTEGER NOT NULL', 'type INTEGER') WHERE name = 'entries'");
    // Has to run on a new connection, which rawExec opens each time: SQLite parses the schema on
    // opening, and only then is the NOT NULL rule really gone.
    rawExec(m_path, "UPDATE entries SET type = NULL");
    // Puts the rule back once the NULL is stored. The pattern includes the comma because the first
    // edit left the column as "type INTEGER,".
    rawExec(m_path, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = "
                    "replace(sql, 'type INTEGER,', 'type INTEGER NOT NULL,') WHERE name = 'entries'");
    LogCapture log;
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(hasErrorContaining(log, "is not a readable store"));
    EXPECT_TRUE(fs::exists(m_path + ".corrupt"));
    EXPECT_FALSE(store->hasKey("AllCoins"));
}

// Rows of a store written before checksums whose values do not fit their type read as missing.
TEST_F(KeyValueStoreFileTest, OlderRowsOutOfRangeReadAsMissingNotTruncated) {
    fs::create_directories(fs::path(m_path).parent_path());
    // Big and Small lie outside int, Small by just one, Huge exceeds the largest float, and Text
    // holds letters under the int type. Fine is exactly the largest int and must still load.
    rawExec(m_path, "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                    "INSERT INTO entries VALUES ('Big', 0, 5000000000), ('Small', 0, -2147483649),"
                    "('Huge', 1, 1e300), ('Text', 0, 'abc'), ('Fine', 0, 2147483647);");
    LogCapture log;
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr);
    // Cutting the number to 32 bits would give 705032704, a believable but wrong amount.
    EXPECT_EQ(store->getInt("Big", -1), -1);
    EXPECT_EQ(store->getInt("Small", -1), -1);
    EXPECT_EQ(store->getFloat("Huge", -1.0f), -1.0f);
    EXPECT_EQ(store->getInt("Text", -1), -1);
    EXPECT_EQ(store->getInt("Fine"), 2147483647);
}

// The file deleted or swapped for a copy while the store is open: the flush reports it and
// everything the store holds lands in a file at the path.
TEST_F(KeyValueStoreFileTest, FileDeletedOrReplacedUnderTheOpenStoreIsReportedAndWrittenAgain) {
    struct Case {
        const char* name;
        bool replace;
    };
    for (const Case c : {Case{"deleted", false}, Case{"replaced by a copy", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::path(m_path).parent_path());
        {
            std::unique_ptr<KeyValueStore> store = open();
            store->setInt("AllCoins", 100);
            ASSERT_TRUE(store->flush());
            if (c.replace) {
                // Copying to a side name and renaming puts a different file with identical
                // contents at the path. Reading it would show nothing unusual; only the identity
                // of the file tells the store that it was swapped.
                fs::copy_file(m_path, m_path + ".copy");
                fs::rename(m_path + ".copy", m_path);
            } else {
                fs::remove(m_path);
            }
            LogCapture log;
            store->setInt("ArcadeUnlockedLevel", 3);
            EXPECT_TRUE(store->flush()) << "written into the new file";
            EXPECT_TRUE(hasErrorContaining(log, c.replace ? "was replaced" : "was deleted"));
            store->setInt("AllCoins", 140);
            EXPECT_TRUE(store->flush());
            // A replacement produces two error lines in total and a deletion one. The second flush
            // adds none, so the store must by then have taken the new file as its own.
            EXPECT_EQ(log.count(LogLevel::Error), c.replace ? 2u : 1u) << "reported once, then the new file is ours";
        }
        std::unique_ptr<KeyValueStore> store = open();
        EXPECT_EQ(store->getInt("AllCoins"), 140);
        EXPECT_EQ(store->getInt("ArcadeUnlockedLevel"), 3);
        // After a plain deletion there is nothing to set aside, so a ".corrupt" file exists only
        // in the replaced case.
        EXPECT_EQ(fs::exists(m_path + ".corrupt"), c.replace) << "a replacement is kept aside";
    }
}

// The whole folder deleted under the open store: the new file is held like the first, so a
// second owner opening the profile now is refused instead of writing beside this one.
TEST_F(KeyValueStoreFileTest, FolderDeletedUnderTheOpenStoreIsMadeAgainAndStillHeld) {
    {
        std::unique_ptr<KeyValueStore> store = open();
        store->setInt("AllCoins", 100);
        ASSERT_TRUE(store->flush());
        // This also removes the lock file, so the hold taken at opening no longer guards the path.
        fs::remove_all(fs::path(m_path).parent_path());
        LogCapture log;
        store->setInt("ArcadeUnlockedLevel", 3);
        EXPECT_TRUE(store->flush());
        EXPECT_TRUE(hasErrorContaining(log, "was deleted"));
        EXPECT_TRUE(fs::exists(m_path + ".lock"));
        // Without a new hold this open would succeed, and two stores would then write to the same
        // file.
        EXPECT_EQ(KeyValueStore::openFile(m_path, 30), nullptr) << "the new file has its owner";
        EXPECT_TRUE(hasErrorContaining(log, "in use by another process"));
        store->setInt("AllCoins", 140);
        EXPECT_TRUE(store->flush());
    }
    std::unique_ptr<KeyValueStore> store = open();
    ASSERT_NE(store, nullptr) << "free again once its owner is gone";
    EXPECT_EQ(store->getInt("AllCoins"), 140);
    EXPECT_EQ(store->getInt("ArcadeUnlockedLevel"), 3);
}

// Without write access to the folder the saved values are still shown and every flush says
// nothing new is saved. Root ignores permissions: the check runs as an unprivileged user.
TEST_F(KeyValueStoreFileTest, StoreInAFolderThatCannotBeWrittenShowsWhatIsSaved) {
    {
        std::unique_ptr<KeyValueStore> store = open();
        store->setInt("AllCoins", 2400);
        store->setString("SelectedVehicleName", "Sedan");
        ASSERT_TRUE(store->flush());
    }
    const fs::path folder = fs::path(m_path).parent_path();
    // Read and enter for everyone, write for nobody. The others bits matter because the child may
    // run as a user who does not own the folder.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The child can report only through its exit status. Failures start at 10 and count up to 15,
    // which matches the list in the message below.
    enum Exit { Ok = 0, NoUser = 10, NotOpened, NotShown, ClaimsToSave, FlushSucceeded, NotSaid };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Only the child gives up its rights, so the test process can still restore the folder. The
    // child leaves through _exit, which skips exit handlers and the output buffers inherited from
    // the parent.
    if (child == 0) {
        // The group goes first: after setuid the process is no longer root and could not change
        // it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(NoUser);
        LogCapture log;
        std::unique_ptr<KeyValueStore> store = KeyValueStore::openFile(m_path, 50);
        if (!store) _exit(NotOpened);
        if (store->getInt("AllCoins") != 2400 || store->getString("SelectedVehicleName") != "Sedan") _exit(NotShown);
        if (store->savesToDisk()) _exit(ClaimsToSave);
        // The user has to be told at opening, before any change is made that cannot be kept.
        if (!hasErrorContaining(log, "nothing new will be saved")) _exit(NotSaid);
        store->setInt("AllCoins", 2500);
        if (store->flush()) _exit(FlushSucceeded);
        _exit(hasErrorContaining(log, "nothing is saved") ? Ok : NotSaid);
    }
    int status = 0;
    // The child has to finish before the permissions come back, or it might find a folder it can
    // write to.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), Ok) << "10 no user, 11 not opened, 12 values not shown, 13 claims to save, "
                                          "14 a flush succeeded, 15 not reported";
    std::unique_ptr<KeyValueStore> store = open();
    // The child's 2500 existed only in its own memory, so the file must still hold the 2400 saved
    // at the start.
    EXPECT_EQ(store->getInt("AllCoins"), 2400) << "the file was not changed";
}
