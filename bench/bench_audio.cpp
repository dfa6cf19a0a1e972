// Cost of audio per frame: the engine's update (listener, every source's
// distance, Doppler and filters) and the device's mix of one 60 Hz frame,
// for a room of cars, each with a car's worth of looping sources.

#include "platform/audio/Audio.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace platform;

namespace {

constexpr int kRate = 48000;         // Hz
// 48000 / 60 = 800 samples, with no remainder, so one mix covers exactly one 60 Hz frame.
constexpr int kFrameSamples = kRate / 60;
constexpr int kSourcesPerCar = 20;   // engine layers, wind, brakes, tyres... all looping

// The sources in runtime hold plain pointers to clip and to a group inside mixer. Members are
// destroyed in reverse order, so both go before runtime does; the destructor body closes the
// engine ahead of them all.
struct Room {
    Runtime runtime;
    std::unique_ptr<AudioClip> clip;
    AudioMixer mixer;
    std::vector<Object*> cars;

    explicit Room(int carCount) {
        Log::setConsoleEnabled(false);
        AudioEngine::instance().openLoopback(kRate);
        clip = audio::engineNote("engine", 40.0f, true, 1.0f);
        AudioMixerGroup& group = mixer.addGroup("Vehicles");
        group.lowpassCutoff = 8000.0f;
        runtime.createObject("Camera")->addComponent<AudioListener>();
        for (int c = 0; c < carCount; ++c) {
            Object* car = runtime.createObject("Car");
            car->setPosition({10.0f * c, 0.0f, 20.0f});
            for (int s = 0; s < kSourcesPerCar; ++s) {
                auto* source = car->addComponent<AudioSource>();
                source->clip = clip.get();
                // Looping keeps the load the same however many iterations the benchmark library
                // picks.
                source->loop = true;
                source->spatialBlend = 1.0f;
                source->minDistance = 10.0f;
                source->maxDistance = 200.0f;
                source->volume = 0.3f;
                source->outputAudioMixerGroup = &group;
                source->play();
            }
            cars.push_back(car);
        }
    }
    ~Room() { AudioEngine::instance().close(); }
    // Positions are computed from t, not accumulated: car i swings 5 units either side of x = 10 *
    // i. All cars shift together and stay 10 apart.
    void moveCars(float t) {
        for (size_t i = 0; i < cars.size(); ++i) cars[i]->setPosition({10.0f * i + 5.0f * std::sin(t), 0.0f, 20.0f});
    }
};

void BM_AudioUpdate(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)));
    float t = 0.0f;
    for (auto _ : state) {
        // The move is inside the timed loop, so its cost is part of the result.
        room.moveCars(t += 0.016f);
        AudioEngine::instance().update(1.0f / 60.0f);
    }
    state.counters["voices"] = AudioEngine::instance().activeVoiceCount();
}
// One car gives 20 sources, six give 120.
BENCHMARK(BM_AudioUpdate)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_AudioMixFrame(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)));
    // Neither moveCars nor update runs here, so the time is that of render alone. DoNotOptimize
    // keeps the compiler from discarding the unused result.
    for (auto _ : state) benchmark::DoNotOptimize(AudioEngine::instance().render(kFrameSamples));
    state.counters["voices"] = AudioEngine::instance().activeVoiceCount();
}
BENCHMARK(BM_AudioMixFrame)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
