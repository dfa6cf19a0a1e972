// Cost of the runtime loop per frame with many components in a scene,
// beside a plain loop of virtual calls over the same components.
//
// Both sides make the same calls on the same objects: per frame, one
// physics step, one frame and one late-frame call of every component, and
// the frame call moves its object. The runtime orders them by execution
// priority and dispatches through its phases; the plain loop walks the
// components in creation order. The two take turns in one run, a block of
// frames each. Every component counts its calls, and the run fails when
// either side did not make each call once per frame.
//
// Last: the runtime's time per frame beside the plain loop's, as a ratio
// (the median of the rounds' ratios).

#include "Interleave.h"
#include "RunTable.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int kPerObject = 4;
constexpr int kPriorities[] = {-50, -10, -5, 0, 5, 10};

// A typical small behaviour: reads the clock and moves its object a little.
class Mover : public Component {
public:
    int executionPriority() const override { return m_priority; }
    explicit Mover(int priority) : m_priority(priority) {}
    void onPhysicsStep() override {
        m_acc += 0.001f;
        ++calls;
    }
    void onFrame() override {
        object().setLocalPosition(Vec3(m_acc, 0.0f, 0.0f));
        ++calls;
    }
    void onLateFrame() override {
        m_acc *= 0.999f;
        ++calls;
    }
    uint64_t calls = 0;

private:
    int m_priority;
    float m_acc = 0.0f;
};

std::vector<Mover*> Populate(Runtime& rt, int count) {
    std::vector<Mover*> movers;
    movers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count / kPerObject; ++i) {
        Object* o = rt.createObject(std::string("o").append(std::to_string(i)));
        for (int k = 0; k < kPerObject; ++k) movers.push_back(o->addComponent<Mover>(kPriorities[(i + k) % 6]));
    }
    return movers;
}

uint64_t TotalCalls(const std::vector<Mover*>& movers) {
    uint64_t calls = 0;
    for (const Mover* m : movers) calls += m->calls;
    return calls;
}

constexpr int kRounds = 15; // interleaved blocks of frames on each side, after one not counted

// The runtime's frames and the plain loop's over the same components take
// turns (Interleave.h), a block of frames each; every component counts
// its calls, and each side must make each call once per frame.
void BM_LoopBesidePlain(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    const int count = static_cast<int>(state.range(0));
    const int frames = std::max(8, 2000000 / count); // some 40-250 ms a block
    Runtime rt;
    const std::vector<Mover*> movers = Populate(rt, count);
    rt.tick(0.02f); // starts
    const std::vector<Component*> components(movers.begin(), movers.end());
    const auto runtimeFrame = [&] { rt.tick(0.02f); }; // one physics step and one frame
    const auto plainFrame = [&] {
        for (Component* c : components) c->onPhysicsStep();
        for (Component* c : components) c->onFrame();
        for (Component* c : components) c->onLateFrame();
    };
    bench::Interleaved times;
    for (auto _ : state) times = bench::Interleave(kRounds, frames, runtimeFrame, plainFrame);
    const bench::Spread loop(times.subject), plain(times.anchor), ratio(times.ratio);
    state.counters["runtime_us"] = loop.median * 1e6;
    state.counters["plain_us"] = plain.median * 1e6;
    state.counters["ratio"] = ratio.median;
    state.counters["ratio_p25"] = ratio.p25;
    state.counters["ratio_p75"] = ratio.p75;
    // One more frame of each, untimed: each makes every call once.
    const auto callsPerComponent = [&](const auto& frame) {
        const uint64_t before = TotalCalls(movers);
        frame();
        return static_cast<double>(TotalCalls(movers) - before) / count;
    };
    const double perRuntime = callsPerComponent(runtimeFrame), perPlain = callsPerComponent(plainFrame);
    state.counters["calls_runtime"] = perRuntime;
    state.counters["calls_plain"] = perPlain;
    if (perRuntime != 3.0 || perPlain != 3.0) state.SkipWithError("not every component was called once per phase");
}

BENCHMARK(BM_LoopBesidePlain)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::RunTable runs;
    if (!runs.runAll(argc, argv)) return 1;
    std::printf("\nCPU us per frame, median of %d interleaved rounds; ratio [p25 - p75]\n", kRounds);
    std::printf("%11s %18s %18s %22s\n", "components", "runtime (us/frame)", "plain (us/frame)", "ratio");
    std::string ratios;
    for (const auto& [count, run] : runs.family("BM_LoopBesidePlain")) {
        const auto& c = run.counters;
        std::printf("%11d %18.1f %18.1f %8.2f [%4.2f - %4.2f]\n", count, c.at("runtime_us"), c.at("plain_us"), c.at("ratio"),
                    c.at("ratio_p25"), c.at("ratio_p75"));
        char part[48];
        std::snprintf(part, sizeof part, "%s%d: %.2f", ratios.empty() ? "" : ", ", count, c.at("ratio"));
        ratios += part;
    }
    std::printf("ratio runtime / plain virtual-call loop per frame (components: ratio): %s\n", ratios.c_str());
    return 0;
}
