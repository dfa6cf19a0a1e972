// Cost of the parking level's contact check in the village: one physics step
// of the whole scene on the tight parking level (cones beside the spot), the
// player car waiting at its start, with the contact check on and off. The
// difference is what the check adds to every step.

#include "Levels/Parking/ParkingCollisionDetector.h"
#include "MissionsManagement.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace platform;
using MM = MissionsManagement;

namespace {

constexpr float kStep = 0.02f; // s, one physics step per tick

void BM_VillageParkingStep(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    TaskPool::shared().setMode(TaskPool::Mode::Inline);
    KeyValueStore::setCurrent(KeyValueStore::openMemory());
    MM::MissionsData data;
    data.isMission = true;
    data.selectedLevel = 3;
    data.maps.push_back(MM::MapData{{MM::ModeData{std::vector<MM::LevelData>(3)}, MM::ModeData{}, MM::ModeData{}}});
    KeyValueStore::current().setString(MM::SAVE_KEY, MM::ToJson(data));
    auto runtime = std::make_unique<Runtime>();
    runtime->time().fixedDeltaTime = kStep;
    if (!Scenes::loadImmediate("Village")) {
        state.SkipWithError("the village did not load");
        return;
    }
    for (int i = 0; i < 50; ++i) runtime->tick(kStep); // the car settles on its wheels
    auto* detector = runtime->findFirstOfType<ParkingCollisionDetector>();
    if (!detector) {
        state.SkipWithError("no contact check in the village");
        return;
    }
    detector->setEnabled(state.range(0) != 0);
    for (auto _ : state) runtime->tick(kStep);
    state.counters["colliders"] = static_cast<double>(detector->vehicleColliders.size());
    state.counters["failed"] = detector->levelFailed ? 1 : 0;
    state.SetLabel(state.range(0) ? "contact check on" : "contact check off");
}
BENCHMARK(BM_VillageParkingStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
