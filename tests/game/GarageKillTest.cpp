// A process buying in the garage (a car, an engine level, a body colour,
// then the drive to the village) is killed at random moments; the store it
// leaves always holds coins and purchases that agree: never paid without
// the item, never the item without the payment.

#include "Customization/CarDataShop.h"
#include "Customization/VEKO_CustomizationLoadout.h"

#include "helpers/HelperProcess.h"
#include "helpers/ScratchDirTest.h"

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

namespace {

constexpr int kKills = 60;
constexpr int kStartCoins = 10000;
constexpr int kCarPrice = 5000, kEnginePrice = 1500, kColourPrice = 2200;
constexpr const char* kCar = "CitySport";
// The order matters: Reported turns a position in this list into a count of finished steps. The
// coins are a step too, though nothing is bought by them.
const char* const kSteps[] = {"coins", "car", "engine", "colour"};

using testing_support::HelperChild;

HelperChild Spawn(const std::string& storePath) {
    return testing_support::spawnHelperProcess(GARAGE_KILL_HELPER_EXE, {storePath});
}

// How many of the steps the child said it had finished.
int Reported(const std::string& said) {
    // The newline is part of the search, so a word cut off by the kill does not count. For
    // example, "coins", "car" and a broken "engi" give 2.
    int last = 0;
    for (int i = 0; i < 4; ++i)
        if (said.find(std::string(kSteps[i]) + "\n") != std::string::npos) last = i + 1;
    return last;
}

class GarageKillTest : public testing_support::ScratchDirTest {
protected:
    GarageKillTest() : ScratchDirTest("garage_kill") {}
};

// Times one undisturbed run first, then kills 60 more at moments scaled to that timing, and
// reopens each store to compare the coins with the goods.
TEST_F(GarageKillTest, StoreAlwaysReopensWithCoinsThatPayForExactlyWhatWasBought) {
    ASSERT_TRUE(fs::exists(GARAGE_KILL_HELPER_EXE)) << GARAGE_KILL_HELPER_EXE;
    const std::string fullPath = (dir / "full.db").string();
    const auto start = std::chrono::steady_clock::now();
    HelperChild full = Spawn(fullPath);
    ASSERT_GT(full.pid, 0);
    // The kills are spread over the buying, after the menu has loaded.
    testing_support::readFrom(full, "coins\n", std::chrono::seconds(30));
    // Time from the launch to the coins being set; the span measured next runs from there to the
    // colour purchase. The reads must follow the child's own order for these to mean anything.
    const auto menu = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    testing_support::readFrom(full, "colour\n", std::chrono::seconds(30));
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) - menu;
    testing_support::readFrom(full, "done\n", std::chrono::seconds(30));
    kill(full.pid, SIGKILL);
    waitpid(full.pid, nullptr, 0);
    close(full.out);
    // If the undisturbed run did not finish all four steps, its times would be useless for placing
    // the kills.
    ASSERT_EQ(Reported(full.said), 4) << full.said;

    // A fixed seed repeats the same choice of delays on each execution, though the machine's own
    // timing still varies.
    platform::Random random(4321);
    int killedMidway = 0;
    for (int run = 0; run < kKills; ++run) {
        const std::string path = (dir / ("run" + std::to_string(run) + ".db")).string();
        HelperChild child = Spawn(path);
        ASSERT_GT(child.pid, 0);
        // Some kills land before the coins are set; the rest while buying.
        if (random.range(0.0f, 1.0f) < 0.1f) {
            std::this_thread::sleep_for(std::chrono::microseconds(
                static_cast<long>(random.range(0.0f, 1.0f) * static_cast<float>(menu.count()))));
        } else {
            testing_support::readFrom(child, "coins\n", std::chrono::seconds(30));
            // The delay goes up to 1.3 times the span, so some kills land after the last purchase
            // as well.
            std::this_thread::sleep_for(std::chrono::microseconds(
                static_cast<long>(random.range(0.0f, 1.3f) * static_cast<float>(span.count()))));
        }
        kill(child.pid, SIGKILL);
        int status = 0;
        // Reaping the child makes sure it is gone before its store is opened here. The read that
        // follows collects lines it had written but that were still in the pipe.
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        testing_support::readFrom(child, "", std::chrono::seconds(2));
        close(child.out);
        // The coins are the first step, so a report of 3 promises two purchases. The store may
        // hold one more than promised, when the kill fell between a purchase and its report.
        const int reported = Reported(child.said);
        if (reported >= 1 && reported < 4) ++killedMidway;

        SCOPED_TRACE("run " + std::to_string(run) + " reported " + std::to_string(reported));
        std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(path);
        // A store that cannot be opened is accepted only if the child had not yet reported its
        // coins. The same goes for a store without the coin key.
        if (!store) {
            EXPECT_EQ(reported, 0);
            continue;
        }
        if (!store->hasKey("AllCoins")) {
            EXPECT_EQ(reported, 0);
            continue;
        }
        bool ownsCar = false;
        if (auto inventory = CarDataShopWrapper::FromJson(store->getString("AllCarsData")))
            for (const CarDataEssential& entry : inventory->inventory) ownsCar = ownsCar || (entry.name == kCar && entry.isPurchased);
        int engine = 0;
        bool painted = false;
        if (store->hasKey(kCar)) {
            auto loadout = VEKO_CustomizationLoadout::FromJson(store->getString(kCar));
            // The loadout is kept under the car's name; one written by halves would fail to parse
            // and end the test here.
            ASSERT_TRUE(loadout.has_value()) << store->getString(kCar);
            engine = loadout->engineLevel;
            painted = !VEKO_CustomizationLoadout::IsUnpainted(loadout->paint);
        }
        // With the car and one engine level, 6500 is spent and 3500 must be left. With the colour
        // too it is 8700, leaving 1300.
        const int spent = (ownsCar ? kCarPrice : 0) + engine * kEnginePrice + (painted ? kColourPrice : 0);
        EXPECT_EQ(store->getInt("AllCoins"), kStartCoins - spent)
            << "car " << ownsCar << " engine " << engine << " painted " << painted;
        // What the child said it finished is in the store.
        EXPECT_GE(static_cast<int>(ownsCar) + (engine > 0) + painted, reported - 1);
        // Buying also selects the car, so a store that has the purchase must have the selection.
        if (ownsCar) {
            EXPECT_EQ(store->getString("SelectedVehicleName"), kCar);
        }
    }
    // More than 10 of the 60 kills must fall between the first and last step, otherwise the checks
    // above would have proved little.
    EXPECT_GT(killedMidway, kKills / 6);
}

} // namespace
