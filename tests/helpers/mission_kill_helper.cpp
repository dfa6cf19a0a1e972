// Child process of the mission kill test.
//
// mission_kill_helper <store path>
//   Plays parking levels 1, 2 and 3 of map 1 in turn, each in a fresh
//   runtime that reads the record from the store, as a scene reload does.
//   Every level is finished by holding in its spot; once the finish panel
//   is up (coins paid, record saved, both flushed) it prints
//   "finished <level>". Then "done", and it waits to be killed.

#include "Levels/Parking/ParkingManager.h"
#include "Levels/Parking/ParkingSettings.h"
#include "MissionsManagement.h"
#include "SingleplayerManager.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"
#include "platform/time/Time.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kLevels = 3;
constexpr int kIncome[kLevels] = {500, 600, 700}; // coins per level
constexpr float kFrame = 0.02f;                   // s

using MM = MissionsManagement;

bool PlayLevel() {
    platform::Runtime runtime;
    platform::Object* holder = runtime.createObject("Singleplayer");
    holder->setActive(false);
    auto* controller = holder->addComponent<SingleplayerManager>();
    controller->levelFinishPanel = runtime.activeScene().createObject("Finish", holder);
    controller->levelFinishPanel->setActive(false);
    controller->parkingManager = runtime.createObject("ParkingManager");
    controller->parkingManager->setActive(false);
    for (int i = 0; i < kLevels; ++i) {
        platform::Object* levelObject = runtime.createObject("Parking_" + std::to_string(i + 1));
        auto* settings = levelObject->addComponent<ParkingSettings>();
        settings->income = kIncome[i];
        controller->parkingLevels.emplace_back(levelObject);
    }
    auto* manager = controller->parkingManager->addComponent<ParkingManager>();
    holder->setActive(true);
    runtime.tick(kFrame);
    manager->ParkingEntered();
    for (int frame = 0; frame < 200 && !controller->levelFinishPanel->activeSelf(); ++frame) runtime.tick(kFrame);
    if (!controller->levelFinishPanel->activeSelf()) return false;
    platform::Time::setTimeScale(1.0f);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <store path>\n", argv[0]);
        return 2;
    }
    platform::Log::setConsoleEnabled(false);
    platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Inline);
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(argv[1]);
    if (!store) return 1;
    platform::KeyValueStore::setCurrent(std::move(store));
    platform::KeyValueStore& kv = platform::KeyValueStore::current();
    for (int level = 1; level <= kLevels; ++level) {
        MM::MissionsData data;
        if (auto stored = MM::Parse(kv.getString(MM::SAVE_KEY))) data = *stored;
        else data.maps.push_back(MM::MapData{{MM::ModeData{std::vector<MM::LevelData>(kLevels)}, {}, {}}});
        data.isMission = true;
        data.selectedMode = MM::MissionMode::Parking;
        data.selectedLevel = level;
        kv.setString(MM::SAVE_KEY, MM::ToJson(data));
        kv.flush();
        if (!PlayLevel()) return 4;
        std::printf("finished %d\n", level);
        std::fflush(stdout);
    }
    std::printf("done\n");
    std::fflush(stdout);
    for (int i = 0; i < 100; ++i) usleep(100 * 1000);
    _exit(3);
}
