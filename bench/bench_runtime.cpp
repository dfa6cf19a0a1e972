// Cost of the runtime loop per frame with many components in a scene.

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// A typical small behaviour: reads the clock and moves its object a little.
class Mover : public Component {
public:
    int executionPriority() const override { return m_priority; }
    explicit Mover(int priority) : m_priority(priority) {}
    void onPhysicsStep() override { m_acc += 0.001f; }
    void onFrame() override { object().setLocalPosition(Vec3(m_acc, 0.0f, 0.0f)); }
    void onLateFrame() override { m_acc *= 0.999f; }

private:
    int m_priority;
    float m_acc = 0.0f;
};

void BM_LoopFrame(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    Runtime rt;
    const int count = static_cast<int>(state.range(0));
    const int perObject = 4;
    const int priorities[] = {-50, -10, -5, 0, 5, 10};
    for (int i = 0; i < count / perObject; ++i) {
        Object* o = rt.createObject(std::string("o").append(std::to_string(i)));
        for (int k = 0; k < perObject; ++k) o->addComponent<Mover>(priorities[(i + k) % 6]);
    }
    rt.tick(0.02f); // starts
    for (auto _ : state) {
        rt.tick(0.02f); // one physics step and one frame
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["components"] = static_cast<double>(count);
}
BENCHMARK(BM_LoopFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
