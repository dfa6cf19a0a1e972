// Per-frame cost of the render model on the CPU: gathering what a frame
// draws from the demo scene with a number of cars, filtering it for a
// camera, and stepping particle systems.
//
// Output: the usual table; collect and visible report items (renderers
// gathered or drawn) per second, particles the particle updates per second.

#include "Data Assets/VEKO_DemoVehicles.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace platform;

namespace {

constexpr float kSpacing = 8.0f; // m between parked cars

// The demo scene with count cars parked in a row in front of a main camera.
struct DemoWithCars {
    std::unique_ptr<Runtime> runtime;
    Camera* camera = nullptr;

    explicit DemoWithCars(int count) {
        Log::setConsoleEnabled(false);
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        KeyValueStore::setCurrent(KeyValueStore::openMemory());
        runtime = std::make_unique<Runtime>();
        Scenes::loadImmediate("Demo");
        const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
        const Object* prototype = list && !list->vehicles.empty() ? list->vehicles[0].get() : nullptr;
        for (int i = 0; prototype && i < count; ++i)
            VEKO::SpawnVKO(prototype, Vec3((i - count / 2) * kSpacing, 0.5f, -430.0f), Quat::identity(), false, false, false);
        Object* eye = runtime->createObject("MainCamera");
        eye->setTag(Camera::kMainCameraTag);
        eye->setPosition(Vec3(0, 5, -470));
        eye->setEulerAngles(Vec3(10, 0, 0));
        camera = eye->addComponent<Camera>();
        runtime->tick(0.02f);
    }
};

void BM_CollectDemoFrame(benchmark::State& state) {
    DemoWithCars demo(static_cast<int>(state.range(0)));
    size_t gathered = 0;
    for (auto _ : state) {
        RenderList list = RenderWorld::collect(*demo.runtime);
        gathered += list.meshRenderers.size();
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(static_cast<int64_t>(gathered));
}
BENCHMARK(BM_CollectDemoFrame)->Arg(1)->Arg(10)->Arg(40);

void BM_VisibleForCamera(benchmark::State& state) {
    DemoWithCars demo(static_cast<int>(state.range(0)));
    const RenderList list = RenderWorld::collect(*demo.runtime);
    size_t drawn = 0;
    for (auto _ : state) {
        std::vector<MeshRenderer*> visible = RenderWorld::visibleMeshRenderers(list, *demo.camera);
        drawn += visible.size();
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(static_cast<int64_t>(drawn));
}
BENCHMARK(BM_VisibleForCamera)->Arg(1)->Arg(10)->Arg(40);

void BM_ParticleStep(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    Runtime runtime;
    ParticleSystem* p = runtime.createObject("Smoke")->addComponent<ParticleSystem>();
    p->useAutoRandomSeed = false;
    p->main.maxParticles = static_cast<int>(state.range(0));
    p->main.startLifetime = 2.0f;
    p->main.gravityModifier = 0.1f;
    p->emission.rateOverTime = static_cast<float>(state.range(0)) / 2.0f;
    p->overLifetime.colorEnabled = true;
    p->overLifetime.sizeEnabled = true;
    p->stop(true);
    p->play();
    for (int i = 0; i < 200; ++i) p->simulate(1.0f / 60.0f); // to the steady count
    size_t updated = 0;
    for (auto _ : state) {
        p->simulate(1.0f / 60.0f);
        updated += static_cast<size_t>(p->particleCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(updated));
}
BENCHMARK(BM_ParticleStep)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
