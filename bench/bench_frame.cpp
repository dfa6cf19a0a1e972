// Whole offscreen frames: one tick of 1/60 s, one SceneRenderer::render and
// waiting for the GPU (Mesa llvmpipe, 1280x720), of the main menu, the demo
// scene and the village, beside two anchors in the same run: a frame that
// only clears the screen and a frame of one lit box.
//
// Time is wall time per frame (the GPU's threads work while the main thread
// waits); the cpu column is the main thread's own CPU. The village runs
// at the level its settings manager gives a new player and with its shadows
// off, at the top level (4x multisampling) and that without multisampling
// (each switched after the scene has started, or the manager would switch
// it back), so the share of each shows; without its minimap's camera, whose
// picture the HUD shows in its corner, and with that camera drawing every
// frame instead of at its own rate; with every picture and shadow map
// drawn again each time, as when everything in them moves (the minimap's
// and the shadow map's kept pictures are what the cars at rest allow);
// and once more in a dry
// run of the renderer (no draws or clears reach the driver): the main
// thread's own CPU of the frame. Counters: all_threads_ms, the CPU of every
// thread of a frame, the renderer's threads included (their work, which
// moves far less with the machine's load than wall time); draw_calls (a frame that drew
// nothing would be fast and say nothing) and triangles, a frame's on
// average: the driver shades their vertices and sets them up on the main
// thread; kept_views and kept_shadows, the render-texture pictures (or their
// opaque layers) and shadow maps per frame kept instead of drawn again, as
// nothing they show changed (the cars at rest); canvas_builds, ui_graphics
// and raycasts, the canvases whose overlay list changed, the graphics whose
// geometry was made again and the pointer's raycasts per frame (a still
// pointer over unchanged canvases and unchanged graphics cost none).
//
// Last: every frame beside the clear-only one, as a ratio.

#include "OffscreenFrame.h"
#include "RunTable.h"

#include "GraphicsSettingsManager.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/Minimap/MinimapRate.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/render/Render.h"
#include "platform/scene/Scenes.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr int kWidth = 1280;                 // pixels
constexpr int kHeight = 720;                 // pixels
constexpr float kFrame = 1.0f / 60.0f;       // s of game time per frame
constexpr float kSettleSeconds = 2.0f;       // loading screens gone, cars at rest
constexpr float kDrivingSpeed = 12.0f;       // m/s up the main street while driving

// The quality level as it is, or with its shadows or its multisampling off.
// DryRun: every step of the frame but the driver's draws and clears, to
// show the main thread's own CPU apart from the driver's.
// Driving: the player's car is carried up the main street at a steady
// speed from the start of the timing, so the car, the chase camera and the
// minimap's camera move every frame (the benchmark stops well before the
// street's end).
enum class Quality { AsIs, NoShadows, Ultra, UltraNoMultisampling, NoMinimap, MinimapEveryFrame, NothingKept, DryRun,
                     Driving, DrivingNoShadows };

// CPU of every thread of the process (the GPU's threads included), s.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the frame shows besides the runtime's scene.
enum class Setup { ClearOnly, LitBox, Scene };

void RunFrames(benchmark::State& state, Setup setup, const char* sceneName, Quality quality) {
    bench::OffscreenFrame frame;
    if (!frame.open(state, kWidth, kHeight)) return;
    OffscreenContext& context = *frame.context;
    SceneRenderer& renderer = *frame.renderer;
    {
        Runtime runtime;
        std::unique_ptr<Material> material;
        if (setup == Setup::Scene) {
            if (!Scenes::loadImmediate(sceneName)) {
                state.SkipWithError("scene unavailable");
                return;
            }
        } else {
            // The anchors at the settings the village's manager gives a new player.
            QualitySettings::setQualityLevel(GraphicsSettingsManager::DEFAULT_GRAPHICS);
            GraphicsSettingsManager::ApplyShadowQuality(GraphicsSettingsManager::DEFAULT_SHADOW);
            Object* eye = runtime.createObject("Camera");
            eye->setTag(Camera::kMainCameraTag);
            eye->addComponent<Camera>();
            eye->setPosition(Vec3(0, 2, -4));
            eye->lookAt(Vec3::zero());
        }
        if (setup == Setup::LitBox) {
            material = std::make_unique<Material>("Standard");
            Object* box = runtime.createObject("Box");
            MeshShape shape;
            shape.shape = MeshShapeKind::Box;
            box->addComponent<MeshFilter>()->setShape(shape);
            box->addComponent<MeshRenderer>()->setSharedMaterial(material.get());
            Object* sun = runtime.createObject("Sun");
            sun->setEulerAngles(Vec3(50, 30, 0));
            Light* light = sun->addComponent<Light>();
            light->type = LightType::Directional;
            light->shadows = LightShadows::Soft;
        }
        if (quality == Quality::NoMinimap)
            if (Object* minimap = runtime.findByName("MinimapCamera", true)) minimap->setActive(false);
        if (quality == Quality::MinimapEveryFrame)
            if (auto* rate = runtime.findFirstOfType<MinimapRate>(true)) rate->frameInterval = 1;
        for (float t = 0; t < kSettleSeconds; t += kFrame) runtime.tick(kFrame);
        // After the scene's own settings manager has applied the player's level.
        if (quality == Quality::NoShadows || quality == Quality::DrivingNoShadows)
            QualitySettings::setShadows(ShadowQuality::Disable);
        const bool driving = quality == Quality::Driving || quality == Quality::DrivingNoShadows;

        if (quality == Quality::Ultra || quality == Quality::UltraNoMultisampling)
            QualitySettings::setQualityLevel(QualitySettings::levelCount() - 1);
        if (quality == Quality::UltraNoMultisampling) QualitySettings::setAntiAliasing(0);
        state.counters["samples"] = QualitySettings::antiAliasing();
        state.counters["level"] = QualitySettings::getQualityLevel();
        state.counters["shadows"] = QualitySettings::shadows() == ShadowQuality::Disable ? 0 : 1;
        renderer.render(runtime, context); // uploads happen here, not in the timing
        context.finish();
        renderer.setDryRun(quality == Quality::DryRun);
        renderer.setKeepPictures(quality != Quality::NothingKept);
        int drawn = 0;
        double triangles = 0, frames = 0, kept = 0, shadowsKept = 0;
        const uint64_t canvasBuildsBefore = ui::Canvas::rebuildCount();
        const uint64_t graphicsBefore = ui::Canvas::repopulateCount();
        const ui::EventSystem* events = ui::EventSystem::current();
        const uint64_t raycastsBefore = events ? events->raycastCount() : 0;
        VEKO_SceneManager* scene = driving ? VEKO_SceneManager::Existing() : nullptr;
        VEKO_CarController* player = scene ? scene->activePlayerVehicle.get() : nullptr;
        const Object* car = player ? &player->object() : nullptr;
        const Vec3 origin = car ? car->position() : Vec3::zero();
        const Quat startRotation = car ? car->rotation() : Quat::identity();
        Vec3 start = origin;
        const double processBefore = ProcessCpuSeconds();
        for (auto _ : state) {
            // Carried up the street at a steady speed, as if driven there.
            if (player) {
                start = start + Vec3(0, 0, kDrivingSpeed * kFrame);
                VEKO::Transport(player, start, startRotation);
            }
            runtime.tick(kFrame);
            renderer.render(runtime, context);
            context.finish();
            drawn = renderer.stats().drawCalls;
            triangles += static_cast<double>(renderer.stats().triangles);
            kept += renderer.stats().picturesKept + renderer.stats().layersKept;
            shadowsKept += renderer.stats().shadowMapsKept;
            ++frames;
        }
        if (driving) {
            if (!car || (car->position() - origin).magnitude() < 0.5f * kDrivingSpeed * kFrame * static_cast<float>(frames))
                state.SkipWithError("the car did not move");
            else state.counters["driven_m"] = (car->position() - origin).magnitude();
        }
        const double processSeconds = ProcessCpuSeconds() - processBefore;
        if (setup != Setup::ClearOnly && drawn == 0) state.SkipWithError("the frame drew nothing");
        state.counters["all_threads_ms"] = frames > 0 ? processSeconds / frames * 1e3 : 0;
        state.counters["draw_calls"] = drawn;
        state.counters["triangles"] = frames > 0 ? triangles / frames : 0; // a frame's, on average
        state.counters["cameras"] = renderer.stats().cameras;
        // Share of frames that kept a render texture's picture (or its opaque layer) and the shadow map.
        state.counters["kept_views"] = frames > 0 ? kept / frames : 0;
        state.counters["kept_shadows"] = frames > 0 ? shadowsKept / frames : 0;
        // Canvases whose list changed, graphics whose geometry was made again and
        // pointer raycasts, per frame (kept lists, geometry and hits are not).
        if (frames > 0) {
            state.counters["canvas_builds"] = static_cast<double>(ui::Canvas::rebuildCount() - canvasBuildsBefore) / frames;
            state.counters["ui_graphics"] = static_cast<double>(ui::Canvas::repopulateCount() - graphicsBefore) / frames;
            if (events)
                state.counters["raycasts"] = static_cast<double>(events->raycastCount() - raycastsBefore) / frames;
        }
    }
}

void BM_ClearOnly(benchmark::State& state) { RunFrames(state, Setup::ClearOnly, nullptr, Quality::AsIs); }
void BM_LitBox(benchmark::State& state) { RunFrames(state, Setup::LitBox, nullptr, Quality::AsIs); }
void BM_MainMenu(benchmark::State& state) { RunFrames(state, Setup::Scene, "MainMenu", Quality::AsIs); }
void BM_Demo(benchmark::State& state) { RunFrames(state, Setup::Scene, "Demo", Quality::AsIs); }
void BM_Village(benchmark::State& state) { RunFrames(state, Setup::Scene, "Village", Quality::AsIs); }
void BM_VillageNoShadows(benchmark::State& state) { RunFrames(state, Setup::Scene, "Village", Quality::NoShadows); }
void BM_VillageUltra(benchmark::State& state) { RunFrames(state, Setup::Scene, "Village", Quality::Ultra); }
void BM_VillageUltraNoMultisampling(benchmark::State& state) {
    RunFrames(state, Setup::Scene, "Village", Quality::UltraNoMultisampling);
}
void BM_VillageNoMinimap(benchmark::State& state) { RunFrames(state, Setup::Scene, "Village", Quality::NoMinimap); }
void BM_VillageMinimapEveryFrame(benchmark::State& state) {
    RunFrames(state, Setup::Scene, "Village", Quality::MinimapEveryFrame);
}
void BM_VillageNothingKept(benchmark::State& state) { RunFrames(state, Setup::Scene, "Village", Quality::NothingKept); }
void BM_VillageOwnCpu(benchmark::State& state) { RunFrames(state, Setup::Scene, "Village", Quality::DryRun); }
void BM_VillageDriving(benchmark::State& state) { RunFrames(state, Setup::Scene, "Village", Quality::Driving); }
void BM_VillageDrivingNoShadows(benchmark::State& state) {
    RunFrames(state, Setup::Scene, "Village", Quality::DrivingNoShadows);
}

BENCHMARK(BM_ClearOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitBox)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainMenu)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Demo)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Village)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageNoShadows)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageUltra)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageUltraNoMultisampling)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageNoMinimap)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageMinimapEveryFrame)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageNothingKept)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageOwnCpu)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageDriving)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VillageDrivingNoShadows)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

double AllThreadsMs(const bench::RunResult& r) {
    const auto it = r.counters.find("all_threads_ms");
    return it == r.counters.end() ? 0.0 : it->second;
}

int main(int argc, char** argv) {
    bench::RunTable runs;
    if (!runs.runAll(argc, argv)) return 1;
    const bench::RunResult* clear = runs.single("BM_ClearOnly");
    if (!clear || clear->realSeconds <= 0) {
        std::printf("\nno clear-only frame to compare with\n");
        return 1;
    }
    const auto counter = [](const bench::RunResult& r, const char* name) {
        const auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : it->second;
    };
    std::printf("\n%-30s %10s %10s %14s %8s %10s %8s %14s\n", "frame", "wall (ms)", "cpu (ms)", "all threads",
                "draws", "triangles", "kept sh", "x clear-only");
    for (const char* name : {"BM_ClearOnly", "BM_LitBox", "BM_MainMenu", "BM_Demo", "BM_Village", "BM_VillageNoShadows",
                             "BM_VillageUltra", "BM_VillageUltraNoMultisampling", "BM_VillageNoMinimap",
                             "BM_VillageMinimapEveryFrame", "BM_VillageNothingKept", "BM_VillageOwnCpu",
                             "BM_VillageDriving", "BM_VillageDrivingNoShadows"})
        if (const bench::RunResult* r = runs.single(name))
            std::printf("%-30s %10.2f %10.2f %14.2f %8.0f %10.0f %8.2f %14.1f\n", name, r->realSeconds * 1e3,
                        r->cpuSeconds * 1e3, AllThreadsMs(*r), counter(*r, "draw_calls"), counter(*r, "triangles"),
                        counter(*r, "kept_shadows"), r->realSeconds / clear->realSeconds);
    const bench::RunResult* village = runs.single("BM_Village");
    if (!village) return 0;
    // The share a part of the frame takes: the village with it beside the village without it.
    const auto share = [&](const char* what, const char* with, const char* without) {
        const bench::RunResult* w = runs.single(with);
        const bench::RunResult* wo = runs.single(without);
        if (w && wo)
            std::printf("village %s: %.2f ms, %.0f %% of the frame (all threads' CPU: %.0f %%)\n", what,
                        (w->realSeconds - wo->realSeconds) * 1e3, 100.0 * (w->realSeconds - wo->realSeconds) / w->realSeconds,
                        AllThreadsMs(*w) > 0 ? 100.0 * (AllThreadsMs(*w) - AllThreadsMs(*wo)) / AllThreadsMs(*w) : 0.0);
    };
    share("shadow pass", "BM_Village", "BM_VillageNoShadows");
    share("shadow pass while driving", "BM_VillageDriving", "BM_VillageDrivingNoShadows");
    share("multisampling at Ultra", "BM_VillageUltra", "BM_VillageUltraNoMultisampling");
    share("minimap pass (at its own rate)", "BM_Village", "BM_VillageNoMinimap");
    const bench::RunResult* none = runs.single("BM_VillageNoMinimap");
    if (const bench::RunResult* every = runs.single("BM_VillageMinimapEveryFrame"); every && none)
        std::printf("village minimap pass drawn every frame: %.2f ms wall, %.2f ms cpu\n",
                    (every->realSeconds - none->realSeconds) * 1e3, (every->cpuSeconds - none->cpuSeconds) * 1e3);
    std::printf("village frame / clear-only frame: %.1f\n", village->realSeconds / clear->realSeconds);
    return 0;
}
