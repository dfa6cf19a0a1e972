// Cost of the runtime loop per frame with many components in a scene,
// beside a plain loop of virtual calls over the same components.
//
// Both sides make the same calls on the same objects: per frame, one
// physics step, one frame and one late-frame call of every component, and
// the frame call moves its object. The runtime orders them by execution
// priority and dispatches through its phases; the plain loop walks the
// components in creation order. Every component counts its calls, and the
// run fails when the two sides did not make the same number per frame.
//
// Last: the runtime's time per frame beside the plain loop's, as a ratio.

#include "RunTable.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <benchmark/benchmark.h>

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

// Calls per component and frame; 3 when every call was made once.
void CheckCalls(benchmark::State& state, const std::vector<Mover*>& movers, uint64_t before, uint64_t frames) {
    const double perFrame = static_cast<double>(TotalCalls(movers) - before) / static_cast<double>(frames) /
                            static_cast<double>(movers.size());
    state.counters["calls_per_component"] = perFrame;
    if (perFrame != 3.0) state.SkipWithError("not every component was called once per phase");
}

void BM_LoopFrame(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    Runtime rt;
    const std::vector<Mover*> movers = Populate(rt, static_cast<int>(state.range(0)));
    rt.tick(0.02f); // starts
    const uint64_t before = TotalCalls(movers);
    uint64_t frames = 0;
    for (auto _ : state) {
        rt.tick(0.02f); // one physics step and one frame
        ++frames;
    }
    CheckCalls(state, movers, before, frames);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    Runtime rt;
    const std::vector<Mover*> movers = Populate(rt, static_cast<int>(state.range(0)));
    rt.tick(0.02f);
    std::vector<Component*> components(movers.begin(), movers.end());
    const uint64_t before = TotalCalls(movers);
    uint64_t frames = 0;
    for (auto _ : state) {
        for (Component* c : components) c->onPhysicsStep();
        for (Component* c : components) c->onFrame();
        for (Component* c : components) c->onLateFrame();
        ++frames;
    }
    CheckCalls(state, movers, before, frames);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LoopFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    bench::RunTable runs;
    if (!runs.runAll(argc, argv)) return 1;
    const auto& plain = runs.family("BM_PlainVirtualLoop");
    std::printf("\n%11s %18s %18s %8s\n", "components", "runtime (us/frame)", "plain (us/frame)", "ratio");
    for (const auto& [count, loop] : runs.family("BM_LoopFrame")) {
        const auto other = plain.find(count);
        const double p = other == plain.end() ? 0.0 : other->second.cpuSeconds;
        std::printf("%11d %18.1f %18.1f %8.2f\n", count, loop.cpuSeconds * 1e6, p * 1e6, p > 0.0 ? loop.cpuSeconds / p : 0.0);
    }
    return 0;
}
