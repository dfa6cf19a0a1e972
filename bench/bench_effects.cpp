// Per-frame cost of the car effects:
//  - a full skid-mark ring rebuild (1,024 sections of one strip), against
//    an anchor that only writes the same 4 × 1,023 vertices from the ring;
//  - the audio update of 100 cars: each car's module setting its sources'
//    volume and pitch (the modules' share, the figure the target is for),
//    and that plus the engine's update, against the anchor of the engine's
//    update alone over the same sources.
// Targets: the ring <= 0.1 ms, 100 cars' audio <= 1 ms.

#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Others/VEKO_Skidmarks.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/audio/Audio.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/physics/Rigidbody.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using platform::Vec3;

namespace {

std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

std::vector<VEKO_Skidmarks::MarkSection> fullRing() {
    platform::Runtime runtime;
    VEKO_Skidmarks* strip = runtime.createObject("Strip")->addComponent<VEKO_Skidmarks>();
    int last = -1;
    for (int i = 0; i < 1024; ++i)
        last = strip->AddSkidMark(Vec3(std::sin(i * 0.05f) * 3.0f, 0, 1.0f + 0.3f * i), Vec3(0, 1, 0), 0.6f, 0.2f, last);
    return strip->skidmarks;
}

void BM_SkidmarkRingRebuild(benchmark::State& state) {
    const auto ring = fullRing();
    VEKO_Skidmarks::Built built;
    for (auto _ : state) {
        VEKO_Skidmarks::Build(ring, 1024, built);
        benchmark::DoNotOptimize(built.vertices.data());
    }
    if (built.vertices.size() != 4 * 1023) state.SkipWithError("the build laid the wrong number of quads");
    state.counters["vertices"] = static_cast<double>(built.vertices.size());
}

void BM_SkidmarkRingAnchor(benchmark::State& state) {
    const auto ring = fullRing();
    std::vector<Vec3> vertices;
    for (auto _ : state) {
        vertices.assign(4 * 1023, Vec3::zero());
        for (size_t i = 1; i < ring.size(); ++i) {
            const auto& p = ring[i - 1];
            const auto& c = ring[i];
            vertices[4 * (i - 1)] = p.posl;
            vertices[4 * (i - 1) + 1] = p.posr;
            vertices[4 * (i - 1) + 2] = c.posl;
            vertices[4 * (i - 1) + 3] = c.posr;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    if (vertices.size() != 4 * 1023) state.SkipWithError("the anchor wrote the wrong number of vertices");
    state.counters["vertices"] = static_cast<double>(vertices.size());
}

struct Cars {
    std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>();
    std::vector<VEKO_Audio*> audio;
    explicit Cars(int count) {
        platform::AudioEngine::instance().openLoopback(48000);
        platform::AudioEngine::instance().setMaxVoices(4096);
        runtime->createObject("Camera")->addComponent<platform::AudioListener>();
        for (int c = 0; c < count; ++c) {
            platform::Object* root = runtime->createObject("Car");
            root->setActive(false);
            root->setPosition(Vec3(12.0f * (c % 10), 0, 12.0f * (c / 10)));
            root->addComponent<platform::Rigidbody>()->setUseGravity(false);
            VEKO_CarController* car = root->addComponent<VEKO_CarController>();
            car->ineffectiveBehavior = true;
            for (const char* name : {"Engine", "Gearbox", "Audio"}) {
                platform::Object* o = runtime->createObject(name);
                o->setParent(root, false);
                if (std::string(name) == "Engine") o->addComponent<VEKO_Engine>();
                if (std::string(name) == "Gearbox") o->addComponent<VEKO_Gearbox>();
                if (std::string(name) == "Audio") audio.push_back(o->addComponent<VEKO_Audio>());
            }
            root->setActive(true);
        }
        for (int i = 0; i < 3; ++i) runtime->tick(1.0f / 60.0f); // every source made
    }
    ~Cars() {
        runtime.reset();
        platform::AudioEngine::instance().close();
    }
    // Every module's frame at revs and throttle that sweep with t (s).
    void updateModules(float t) {
        for (VEKO_Audio* a : audio) {
            a->CarController()->engineRPM = 2000.0f + 1500.0f * std::sin(t);
            a->CarController()->throttleInput_V = 0.5f + 0.5f * std::sin(t * 1.3f);
            a->UpdateSounds();
        }
    }
    int sources() const {
        int n = 0;
        for (VEKO_Audio* a : audio)
            for (const auto& e : a->engineSounds) n += (e.audioSourceOn ? 1 : 0) + (e.audioSourceOff ? 1 : 0);
        return n;
    }
};

void BM_CarsAudioUpdate(benchmark::State& state) {
    Cars cars(100);
    float t = 0.0f;
    for (auto _ : state) {
        cars.updateModules(t += 1.0f / 60.0f);
        platform::AudioEngine::instance().update(1.0f / 60.0f);
    }
    if (cars.sources() != 800) state.SkipWithError("not every car made its eight engine loops");
    state.counters["sources"] = cars.sources();
}

// The modules' own share: every car's volumes and pitches, no engine update.
void BM_CarsAudioModules(benchmark::State& state) {
    Cars cars(100);
    float t = 0.0f;
    for (auto _ : state) {
        cars.updateModules(t += 1.0f / 60.0f);
    }
    if (cars.sources() != 800) state.SkipWithError("not every car made its eight engine loops");
    state.counters["sources"] = cars.sources();
}

void BM_CarsAudioAnchor(benchmark::State& state) {
    Cars cars(100);
    for (auto _ : state) platform::AudioEngine::instance().update(1.0f / 60.0f);
    if (cars.sources() != 800) state.SkipWithError("not every car made its eight engine loops");
    state.counters["sources"] = cars.sources();
}

BENCHMARK(BM_SkidmarkRingRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkidmarkRingAnchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsAudioUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsAudioModules)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsAudioAnchor)->Unit(benchmark::kMicrosecond);

// Keeps each run's mean time per iteration (us) for the summary.
class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                figures()[run.benchmark_name()] = run.GetAdjustedRealTime(); // in the run's unit (us)
    }
};

} // namespace

int main(int argc, char** argv) {
    platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    platform::Log::setConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& f = figures();
    const double ring = f["BM_SkidmarkRingRebuild"], ringAnchor = f["BM_SkidmarkRingAnchor"];
    const double cars = f["BM_CarsAudioUpdate"], carsAnchor = f["BM_CarsAudioAnchor"];
    const double modules = f["BM_CarsAudioModules"];
    if (ring > 0 && ringAnchor > 0)
        std::printf("\nskid-mark ring rebuild (1,024 sections): %.1f us (target <= 100 us), anchor %.1f us, ratio %.2f\n",
                    ring, ringAnchor, ring / ringAnchor);
    if (cars > 0 && carsAnchor > 0 && modules > 0)
        std::printf("audio update of 100 cars: modules %.1f us (target <= 1000 us); with the engine's update %.1f us, "
                    "engine update alone %.1f us, ratio %.2f\n",
                    modules, cars, carsAnchor, cars / carsAnchor);
    return 0;
}
