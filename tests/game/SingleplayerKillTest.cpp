// A process finishing parking levels is killed at random points; the store
// it leaves always holds the coins and the stars of every level it reported
// finished, and never coins without the record they were paid for.

#include "MissionsManagement.h"

#include "helpers/HelperProcess.h"

#include "platform/base/Log.h"
#include "platform/math/Random.h"
#include "platform/store/KeyValueStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using MM = MissionsManagement;

namespace {

constexpr int kKills = 60;
constexpr int kReward[] = {700, 800, 900}; // income + the 3-star bonus of levels 1..3

using testing_support::HelperChild;

HelperChild Spawn(const std::string& storePath) {
    return testing_support::spawnHelperProcess(MISSION_KILL_HELPER_EXE, {storePath});
}

int Reported(const std::string& said) {
    int last = 0;
    for (int level = 1; level <= 3; ++level)
        if (said.find("finished " + std::to_string(level) + "\n") != std::string::npos) last = level;
    return last;
}

class SingleplayerKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setConsoleEnabled(false);
        dir = fs::temp_directory_path() / ("mission_kill_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        platform::Log::setConsoleEnabled(true);
    }
    fs::path dir;
};

TEST_F(SingleplayerKillTest, StoreAlwaysReopensWithThePaidCoinsAndStarsOfFinishedLevels) {
    ASSERT_TRUE(fs::exists(MISSION_KILL_HELPER_EXE)) << MISSION_KILL_HELPER_EXE;
    // One run to the end gives the span the kills are spread over.
    const std::string fullPath = (dir / "full.db").string();
    const auto start = std::chrono::steady_clock::now();
    HelperChild full = Spawn(fullPath);
    ASSERT_GT(full.pid, 0);
    testing_support::readFrom(full, "done\n", std::chrono::seconds(20));
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    kill(full.pid, SIGKILL);
    waitpid(full.pid, nullptr, 0);
    close(full.out);
    ASSERT_EQ(Reported(full.said), 3) << full.said;

    platform::Random random(1234);
    int killedMidway = 0;
    for (int run = 0; run < kKills; ++run) {
        const std::string path = (dir / ("run" + std::to_string(run) + ".db")).string();
        HelperChild child = Spawn(path);
        ASSERT_GT(child.pid, 0);
        const auto delay = std::chrono::microseconds(
            static_cast<long>(random.range(0.0f, 1.1f) * static_cast<float>(span.count())));
        std::this_thread::sleep_for(delay);
        kill(child.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        testing_support::readFrom(child, "", std::chrono::seconds(2)); // to the end: the child is gone
        close(child.out);
        const int reported = Reported(child.said);
        if (reported < 3) ++killedMidway;

        SCOPED_TRACE("run " + std::to_string(run) + " reported " + std::to_string(reported));
        std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(path);
        if (!store) {
            // Killed before the store file was made: nothing can have been reported.
            EXPECT_EQ(reported, 0);
            continue;
        }
        const std::optional<MM::MissionsData> record = MM::Parse(store->getString(MM::SAVE_KEY, "{}"));
        int paidFor = 0;
        int completed = 0;
        if (store->hasKey(MM::SAVE_KEY)) {
            ASSERT_TRUE(record.has_value()) << store->getString(MM::SAVE_KEY);
            const auto& levels = record->maps.at(0).modes.at(0).levels;
            for (size_t i = 0; i < levels.size(); ++i) {
                if (!levels[i].completed) continue;
                ++completed;
                EXPECT_EQ(levels[i].stars, 3);
                paidFor += kReward[i];
            }
        }
        EXPECT_GE(completed, reported);
        // Coins and record are flushed together: no payment without its record, nor the reverse.
        EXPECT_EQ(store->getInt("AllCoins", 0), paidFor);
    }
    // The kills must land inside the run for the test to say anything.
    EXPECT_GT(killedMidway, kKills / 4);
}

} // namespace
