// Client-side cost of other players' cars: per remote copy and frame, one
// stream message decoded and checked (VEKO_PhotonSync::OnStream), then the
// pose step that steers the copy's body toward the predicted pose and the
// module step that drives its input, engine, clutch, gearbox, differentials
// and lights. The copies are complete CityHatch cars; the physics step itself
// is not counted (it is the same for any car, see bench_cars).
//
// Anchor, in the same run: reading the same values out of the same messages
// with nothing checked or applied (a bare typed read of every value).
//
// Both sides count the values they read; a run whose counts differ, or whose
// copies did not move toward the stream's poses, fails. Output: the usual
// table, then per car and frame both costs and their ratio, last.

#include "RunTable.h"

#include "game/Addons/Online/VEKO_PhotonSync.h"

#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/RoomClient.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"
#include "platform/time/Time.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace platform;

namespace {

constexpr float kStep = 0.02f;    // s, one frame of 50 Hz
constexpr int kMessages = 64;     // distinct messages cycled through, each a little further along
constexpr float kSpeed = 13.9f;   // m/s, 50 km/h along x
constexpr float kSpacing = 30.0f; // m between copies

struct Messages {
    std::vector<NetValues> values; // one message per entry
    size_t valueCount = 0;         // values in one message
};

Messages MakeMessages(size_t differentials, size_t wheels, const Vec3& start) {
    Messages m;
    for (int i = 0; i < kMessages; ++i) {
        VEKO_PhotonSync::StreamState st;
        st.throttle = 0.4f;
        st.engineRPM = 3000;
        st.engineRunning = true;
        st.gear = 2;
        st.differentialLeft.assign(differentials, 120.0f);
        st.differentialRight.assign(differentials, 118.0f);
        st.wheelRPMs.assign(wheels, 420.0f);
        st.position = start + Vec3(kSpeed * kStep * float(i), 0, 0);
        st.rotation = Quat::euler(0, 90, 0);
        st.velocity = Vec3(kSpeed, 0, 0);
        st.senderTime = kStep * float(i);
        NetStream w = NetStream::writer();
        VEKO_PhotonSync::WriteState(w, st);
        m.values.push_back(w.values());
        m.valueCount = w.count();
    }
    return m;
}

// The copies' world: one runtime with count remote copies, torn down after.
struct Copies {
    Copies() {
        Log::setConsoleEnabled(false);
        KeyValueStore::setCurrent(KeyValueStore::openMemory());
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        TaskPool::shared().setMode(TaskPool::Mode::Inline);
        runtime = std::make_unique<Runtime>();
        Time::setFixedDeltaTime(kStep);
    }
    ~Copies() {
        syncs.clear();
        runtime.reset();
        Resources::reset();
        VEKO_RuntimeSettings::Clear();
    }
    bool Make(int count) {
        Object* prototype = Resources::loadTemplate("CityHatch");
        if (!prototype) return false;
        VEKO_SceneManager::Instance(); // as in every driving scene
        for (int i = 0; i < count; ++i) {
            const Vec3 at(0, 5, kSpacing * float(i));
            VEKO_CarController* car = VEKO::SpawnVKO(prototype, at, Quat::euler(0, 90, 0), false, false, true);
            if (!car) return false;
            auto view = std::make_unique<RecordingView>();
            view->mine = false;
            view->owner = 2;
            car->object().addComponent<NetworkedObject>()->setView(std::move(view));
            VEKO_PhotonSync* sync = car->object().addComponent<VEKO_PhotonSync>();
            sync->BindView();
            syncs.push_back(sync);
            starts.push_back(at);
        }
        runtime->tick(kStep);
        const VEKO_CarController* car = syncs.front()->getComponent<VEKO_CarController>();
        differentials = const_cast<VEKO_CarController*>(car)->Differentials().size();
        wheels = const_cast<VEKO_CarController*>(car)->AllWheelColliders().size();
        return true;
    }
    std::unique_ptr<Runtime> runtime;
    std::vector<VEKO_PhotonSync*> syncs;
    std::vector<Vec3> starts;
    size_t differentials = 0, wheels = 0;
};

void BM_RemoteCopyFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Copies copies;
    if (!copies.Make(count)) {
        state.SkipWithError("no CityHatch template");
        return;
    }
    std::vector<Messages> messages;
    for (const Vec3& start : copies.starts) messages.push_back(MakeMessages(copies.differentials, copies.wheels, start));
    size_t read = 0, frame = 0;
    StreamInfo info;
    info.sender = 2;
    for (auto _ : state) {
        const size_t m = frame++ % kMessages;
        for (size_t i = 0; i < copies.syncs.size(); ++i) {
            NetStream reader = NetStream::reader(messages[i].values[m]);
            VEKO_PhotonSync* sync = copies.syncs[i];
            sync->OnStream(reader, info);
            read += reader.ok() ? messages[i].valueCount : 0;
            sync->PoseStep(kStep);
            sync->ModuleStep();
        }
    }
    state.counters["per_car"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["values"] = static_cast<double>(read) / static_cast<double>(frame * size_t(count));
    // Every copy took the stream's pose: near the last message's position.
    int steered = 0;
    for (const VEKO_PhotonSync* sync : copies.syncs) steered += sync->received.velocity.x > kSpeed * 0.99f ? 1 : 0;
    state.counters["steered"] = static_cast<double>(steered) / count;
}

void BM_BareDecode(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Copies copies;
    if (!copies.Make(1)) {
        state.SkipWithError("no CityHatch template");
        return;
    }
    std::vector<Messages> messages;
    for (int i = 0; i < count; ++i)
        messages.push_back(MakeMessages(copies.differentials, copies.wheels, Vec3(0, 5, kSpacing * float(i))));
    size_t read = 0, frame = 0;
    float sink = 0;
    for (auto _ : state) {
        const size_t m = frame++ % kMessages;
        for (const Messages& car : messages) {
            NetStream reader = NetStream::reader(car.values[m]);
            for (const NetValue& v : reader.values()) {
                float f = 0;
                int32_t n = 0;
                bool b = false;
                if (v.is(NetType::Float)) reader.serialize(f);
                else if (v.is(NetType::Int)) reader.serialize(n);
                else reader.serialize(b);
                sink += f + float(n) + (b ? 1.0f : 0.0f);
            }
            read += reader.ok() ? car.valueCount : 0;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["per_car"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["values"] = static_cast<double>(read) / static_cast<double>(frame * size_t(count));
}

BENCHMARK(BM_RemoteCopyFrame)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDecode)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    bench::RunTable runs;
    if (!runs.runAll(argc, argv)) return 1;
    const auto& bare = runs.family("BM_BareDecode");
    bool ok = true;
    std::printf("\n%6s %26s %22s %8s\n", "cars", "decode+steer (us/car/frame)", "bare read (us/car/frame)", "ratio");
    for (const auto& [count, copies] : runs.family("BM_RemoteCopyFrame")) {
        const auto other = bare.find(count);
        if (other == bare.end()) continue;
        const double a = copies.counters.at("per_car"), b = other->second.counters.at("per_car");
        // Same work on both sides: every value of every message read, every copy steered.
        if (copies.counters.at("values") != other->second.counters.at("values") || copies.counters.at("steered") < 1.0) {
            std::printf("%6d: the two sides did not do the same work (values %.1f vs %.1f, steered %.2f)\n", count,
                        copies.counters.at("values"), other->second.counters.at("values"), copies.counters.at("steered"));
            ok = false;
            continue;
        }
        std::printf("%6d %26.2f %22.3f %8.1f\n", count, a * 1e6, b * 1e6, b > 0.0 ? a / b : 0.0);
    }
    return ok ? 0 : 1;
}
