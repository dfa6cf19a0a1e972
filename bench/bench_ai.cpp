// Cost of the AI modules per physics step beside the complete car step,
// with 1, 10 and 100 AI cars driving the demo loop.
//
// The demo scene's own AI cars are replaced by N cars of the first demo
// template spread evenly round its waypoint loop, each with the obstacle
// avoidance and the AI driver set up as in the scene. Each iteration is one
// tick of one physics step. The two AI modules are timed from inside their
// own physics step (a thin subclass around the real step): "driver" is the
// AI driver's whole step less the waypoint walk, "waypoints" the walk and
// destination update alone (timed by running it once more, which is
// idempotent within a step), "avoidance" the obstacle avoidance's step
// (its 5 Hz refresh averaged over the steps).
//
// BM_NavMeshBuildDemo times baking the demo scene's navigation mesh.
//
// Output: per_car is the complete step per car (every module, physics, AI
// included); avoidance, waypoints and driver are per car and step; ai_share
// is their sum over the car step without them.

#include "RunTable.h"

#include "AI/VEKO_AI.h"
#include "AI/VEKO_AIDynamicObstacleAvoidance.h"
#include "AI/VEKO_AIWaypointsContainer.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/navigation/NavMesh.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"
#include "platform/time/Time.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace platform;

namespace {

constexpr float kStep = 0.02f;    // s, one physics step per tick
constexpr int kWarmUpSteps = 250; // cars up to speed and spread out

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Timings {
    double avoidance = 0.0, waypoints = 0.0, driver = 0.0; // s, summed over cars and steps
    void clear() { avoidance = waypoints = driver = 0.0; }
};
Timings g_timings;

class TimedAvoidance : public VEKO_AIDynamicObstacleAvoidance {
protected:
    void onPhysicsStep() override {
        const auto t0 = Clock::now();
        VEKO_AIDynamicObstacleAvoidance::onPhysicsStep();
        g_timings.avoidance += seconds(Clock::now() - t0);
    }
};

class TimedAI : public VEKO_AI {
protected:
    void onPhysicsStep() override {
        const auto t0 = Clock::now();
        VEKO_AI::onPhysicsStep();
        const auto t1 = Clock::now();
        UpdateDestination();
        const auto t2 = Clock::now();
        g_timings.waypoints += seconds(t2 - t1);
        g_timings.driver += seconds(t1 - t0) - seconds(t2 - t1);
    }
};

// Quiet process-wide state around one benchmark; the data stays loaded
// only for the benchmark's lifetime.
struct QuietGame {
    QuietGame() {
        Log::setConsoleEnabled(false);
        KeyValueStore::setCurrent(KeyValueStore::openMemory());
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        TaskPool::shared().setMode(TaskPool::Mode::Inline);
    }
    ~QuietGame() {
        Resources::reset();
        VEKO_RuntimeSettings::Clear();
    }
};

bool LoadDemo(benchmark::State& state) {
    if (Scenes::loadImmediate("Demo")) return true;
    state.SkipWithError("the Demo scene did not load");
    return false;
}

void BM_AICars(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QuietGame game;
    {
        Runtime runtime;
        if (!LoadDemo(state)) return;
        for (VEKO_AI* ai : runtime.findAllOfType<VEKO_AI>(true))
            if (VEKO_CarController* car = ai->CarController()) runtime.destroyImmediate(&car->object());
        const VEKO_AIWaypointsContainer* loop = runtime.findFirstOfType<VEKO_AIWaypointsContainer>(true);
        const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
        const Object* prototype = list && !list->vehicles.empty() ? list->vehicles.front().get() : nullptr;
        const std::vector<Vec3> points = loop ? loop->Positions() : std::vector<Vec3>{};
        if (!prototype || points.size() < 2) {
            state.SkipWithError("no car template or no waypoint loop");
            return;
        }
        Time::setFixedDeltaTime(kStep);
        const uint32_t obstacles = Layers::maskOf("VEKO_Vehicle") | Layers::maskOf("VEKO_Obstacle");
        std::vector<VEKO_CarController*> cars;
        for (int i = 0; i < count; ++i) {
            const size_t at = points.size() * static_cast<size_t>(i) / static_cast<size_t>(count);
            const Vec3 p = points[at], q = points[(at + 1) % points.size()];
            const float heading = std::atan2(q.x - p.x, q.z - p.z) * math::RAD2DEG;
            VEKO_CarController* car =
                VEKO::SpawnVKO(prototype, Vec3(p.x, 0.5f, p.z), Quat::euler(0, heading, 0), false, true, true);
            if (!car) continue;
            car->ineffectiveBehavior = true;
            Object* o = runtime.activeScene().createObject("AI", &car->object());
            auto* avoidance = o->addComponent<TimedAvoidance>();
            avoidance->dynamicObstacleLayers = obstacles;
            avoidance->detectionRadius = 40.0f;
            avoidance->predictionTime = 1.5f;
            o->addComponent<TimedAI>();
            cars.push_back(car);
        }
        for (int i = 0; i < kWarmUpSteps; ++i) runtime.tick(kStep);

        g_timings.clear();
        for (auto _ : state) runtime.tick(kStep);
        const double steps = static_cast<double>(state.iterations()) * count;
        using C = benchmark::Counter;
        state.counters["per_car"] = C(static_cast<double>(count), C::kIsIterationInvariantRate | C::kInvert);
        state.counters["avoidance_us"] = g_timings.avoidance / steps * 1e6;
        state.counters["waypoints_us"] = g_timings.waypoints / steps * 1e6;
        state.counters["driver_us"] = g_timings.driver / steps * 1e6;
        int moving = 0;
        for (const VEKO_CarController* car : cars) moving += car && car->absoluteSpeed() > 5.0f ? 1 : 0;
        state.counters["moving"] = static_cast<double>(moving) / count;
    }
}

BENCHMARK(BM_AICars)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Baking the demo scene's navigation mesh with its own settings.
void BM_NavMeshBuildDemo(benchmark::State& state) {
    QuietGame game;
    {
        Runtime runtime;
        if (!LoadDemo(state)) return;
        NavMesh& mesh = runtime.activeScene().system<NavMesh>();
        const NavMeshBuildSettings settings = mesh.settings();
        for (auto _ : state)
            if (!mesh.build(settings)) state.SkipWithError("no mesh");
        state.counters["polygons"] = mesh.polygonCount();
    }
}

BENCHMARK(BM_NavMeshBuildDemo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::RunTable runs;
    if (!runs.runAll(argc, argv)) return 1;
    std::printf("\n%6s %14s %14s %14s %14s %14s %9s\n", "cars", "car step (us)", "of which AI", "avoidance",
                "waypoints", "driver", "AI/rest");
    for (const auto& [count, run] : runs.family("BM_AICars")) {
        const auto& c = run.counters;
        const double step = c.at("per_car") * 1e6;
        const double ai = c.at("avoidance_us") + c.at("waypoints_us") + c.at("driver_us");
        const double rest = step - ai;
        std::printf("%6d %14.2f %14.2f %14.2f %14.2f %14.2f %9.2f\n", count, step, ai, c.at("avoidance_us"),
                    c.at("waypoints_us"), c.at("driver_us"), rest > 0.0 ? ai / rest : 0.0);
    }
    return 0;
}
