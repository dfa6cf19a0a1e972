// CPU cost per frame of submitting the demo scene to the GPU, with 1, 10 and
// 100 cars of the first "VEKO_DemoVehicles" template parked in a grid, on
// the offscreen context (Mesa llvmpipe, 640x360). Timed: one
// SceneRenderer::render, gathering the render model, culling, sorting and
// issuing the GL calls; the GPU's own work is waited for outside the timing.
//
// Each count runs twice: with the GL backend drawing, and with it in a dry
// run that does every step but the driver's draws and clears, so the
// project's own CPU shows apart from the driver's. Both sides must report
// the same draw calls.
//
// Counters: draw_calls (shadow pass included); renderer_pairs, the pairs of
// mesh and material objects the main camera sees (every car owns copies, so
// these grow with cars); cars. The renderer batches identical meshes and
// materials, so draw calls follow distinct content, not cars.
//
// A third run, own CPU only, recolours one car's material every frame (as
// lamps and blur discs do while driving): the other cars' draw items should
// still be kept as they were.
//
// Last: per car count, the frame with the driver and our own share of it.

#include "OffscreenFrame.h"
#include "RunTable.h"

#include "Data Assets/VEKO_DemoVehicles.h"
#include "Manager/VEKO.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/render/Render.h"
#include "platform/scene/Scenes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

constexpr int kWidth = 640;       // pixels
constexpr int kHeight = 360;      // pixels
constexpr float kCellSize = 8.0f; // m between parked cars
constexpr int kSettleFrames = 10; // wheels and bodies at rest before timing

Vec3 CellPosition(int index, int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const float offset = 0.5f * static_cast<float>(side - 1) * kCellSize;
    return Vec3(static_cast<float>(index % side) * kCellSize - offset, 0.6f,
                static_cast<float>(index / side) * kCellSize - offset);
}

int DistinctBatches(Runtime& runtime, const Camera& camera) {
    const RenderList list = RenderWorld::collect(runtime);
    std::set<std::pair<uint64_t, uint64_t>> pairs;
    for (MeshRenderer* r : RenderWorld::visibleMeshRenderers(list, camera)) {
        const Mesh* mesh = r->mesh();
        if (!mesh) continue;
        const std::vector<Material*> materials = r->sharedMaterials();
        for (int sub = 0; sub < std::max(1, mesh->subMeshCount()); ++sub) {
            const Material* m = materials.empty() ? nullptr
                                                  : materials[static_cast<size_t>(std::min<int>(sub, static_cast<int>(materials.size()) - 1))];
            pairs.insert({(mesh->instanceId() << 8) | static_cast<uint64_t>(sub), m ? m->instanceId() : 0});
        }
    }
    return static_cast<int>(pairs.size());
}

void Submit(benchmark::State& state, bool dryRun, bool recolour = false) {
    const int count = static_cast<int>(state.range(0));
    bench::OffscreenFrame frame;
    if (!frame.open(state, kWidth, kHeight)) return;
    OffscreenContext& context = *frame.context;
    SceneRenderer& renderer = *frame.renderer;
    {
        Runtime runtime;
        if (!Scenes::loadImmediate("Demo")) {
            state.SkipWithError("Demo scene unavailable");
            return;
        }
        const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
        const Object* prototype = list && !list->vehicles.empty() ? list->vehicles.front().get() : nullptr;
        if (!prototype) {
            state.SkipWithError("no car template in VEKO_DemoVehicles");
            return;
        }
        for (int i = 0; i < count; ++i)
            VEKO::SpawnVKO(prototype, CellPosition(i, count), Quat::identity(), false, false, true);

        Object* eye = runtime.createObject("Bench Camera");
        eye->setTag(Camera::kMainCameraTag);
        Camera* camera = eye->addComponent<Camera>();
        camera->setFarClipPlane(1000.0f);
        camera->depth = 100; // above any camera the scene brings
        const float span = kCellSize * std::ceil(std::sqrt(static_cast<float>(count)));
        eye->setPosition(Vec3(0, 6.0f + span * 0.8f, -6.0f - span * 0.8f));
        eye->lookAt(Vec3::zero());
        for (int i = 0; i < kSettleFrames; ++i) runtime.tick(0.02f);

        renderer.render(runtime, context); // uploads happen here, not in the timing
        context.finish();
        renderer.setDryRun(dryRun);
        Material* lamp = nullptr;
        if (recolour) {
            for (MeshRenderer* r : RenderWorld::collect(runtime).meshRenderers)
                if ((lamp = r->sharedMaterial())) break;
            if (!lamp) {
                state.SkipWithError("no material to recolour");
                return;
            }
        }
        int frames = 0;
        for (auto _ : state) {
            if (lamp) lamp->setColor(++frames % 2 ? Color::red() : Color::white());
            renderer.render(runtime, context);
            state.PauseTiming();
            context.finish();
            state.ResumeTiming();
        }
        state.counters["draw_calls"] = renderer.stats().drawCalls;
        state.counters["renderer_pairs"] = DistinctBatches(runtime, *camera);
        state.counters["cars"] = count;
    }
}

void BM_SubmitDemoScene(benchmark::State& state) { Submit(state, false); }
void BM_SubmitOwnCpu(benchmark::State& state) { Submit(state, true); }
void BM_SubmitOwnCpuOneRecoloured(benchmark::State& state) { Submit(state, true, true); }

} // namespace

BENCHMARK(BM_SubmitDemoScene)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitOwnCpu)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitOwnCpuOneRecoloured)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    bench::RunTable runs;
    if (!runs.runAll(argc, argv)) return 1;
    const auto& own = runs.family("BM_SubmitOwnCpu");
    std::printf("\n%6s %20s %20s %12s\n", "cars", "with driver (ms)", "own CPU (ms)", "own share");
    bool same = true;
    for (const auto& [count, withDriver] : runs.family("BM_SubmitDemoScene")) {
        const auto other = own.find(count);
        if (other == own.end()) continue;
        same = same && other->second.counters.at("draw_calls") == withDriver.counters.at("draw_calls");
        std::printf("%6d %20.3f %20.3f %12.2f\n", count, withDriver.cpuSeconds * 1e3, other->second.cpuSeconds * 1e3,
                    withDriver.cpuSeconds > 0 ? other->second.cpuSeconds / withDriver.cpuSeconds : 0.0);
    }
    if (!same) {
        std::printf("the two sides drew different draw calls: no comparison\n");
        return 1;
    }
    for (const auto& [count, changing] : runs.family("BM_SubmitOwnCpuOneRecoloured")) {
        const auto steady = own.find(count);
        if (steady == own.end()) continue;
        if (changing.counters.at("draw_calls") != steady->second.counters.at("draw_calls")) {
            std::printf("the recoloured frame drew different draw calls: no comparison\n");
            return 1;
        }
        std::printf("%6d cars, one material recoloured a frame: own CPU %.3f ms, %.2fx the unchanged frame\n", count,
                    changing.cpuSeconds * 1e3, steady->second.cpuSeconds > 0 ? changing.cpuSeconds / steady->second.cpuSeconds : 0.0);
    }
    return 0;
}
