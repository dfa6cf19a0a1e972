// The task pool under load and at the edges of its owners' lives: every
// continuation comes back exactly once (or is marked cancelled), never to a
// runtime other than the one that started its job.

#include "TestRuntime.h"

#include "platform/time/TaskPool.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using namespace platform;
using testing_support::RuntimeTest;

namespace {

using namespace std::chrono_literals;

// Opens once; jobs wait on it.
class Gate {
public:
    void open() { m_open.store(true); }
    void wait() const {
        while (!m_open.load()) std::this_thread::sleep_for(100us);
    }

private:
    std::atomic<bool> m_open{false};
};

// Ticks until done() or about five seconds passed.
template <class Done>
void tickUntil(Runtime& runtime, Done&& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        runtime.tick(0.0f);
        std::this_thread::sleep_for(1ms);
    }
}

TEST_F(RuntimeTest, ManyTasksWithAThirdCancelledMidRunEachComeBackOnce) {
    constexpr int kTasks = 3000;
    TaskPool pool(4);
    std::vector<CancelToken> tokens(kTasks);
    std::unique_ptr<std::atomic<int>[]> jobDone(new std::atomic<int>[kTasks]());
    std::vector<int> delivered(kTasks, 0);
    std::vector<bool> reportedCancelled(kTasks, false);
    int received = 0;
    for (int i = 0; i < kTasks; ++i) {
        pool.run(
            [&, i](const CancelToken& token) {
                for (int step = 0; step < 50; ++step) {
                    if (token.cancelled()) return;
                    std::this_thread::yield();
                }
                jobDone[i].store(1);
            },
            [&, i](bool cancelled) {
                ++delivered[i];
                reportedCancelled[i] = cancelled;
                ++received;
            },
            tokens[i]);
    }
    for (int i = 0; i < kTasks; i += 3) tokens[i].cancel(); // while the workers run
    tickUntil(*runtime, [&] { return received >= kTasks; });

    for (int i = 0; i < kTasks; ++i) {
        ASSERT_EQ(delivered[i], 1) << "task " << i;
        if (i % 3 != 0) {
            EXPECT_FALSE(reportedCancelled[i]) << "task " << i;
            EXPECT_EQ(jobDone[i].load(), 1) << "task " << i;
        } else if (!reportedCancelled[i]) {
            EXPECT_EQ(jobDone[i].load(), 1) << "a cancelled task reported done must have finished: " << i;
        }
    }
    runtime->tick(0.0f);
    EXPECT_EQ(received, kTasks) << "nothing arrives twice";
}

TEST_F(RuntimeTest, PoolDestroyedWithWorkQueuedCancelsItAndStillAnswers) {
    constexpr int kQueued = 200;
    Gate gate;
    std::atomic<int> jobsRun{0};
    int delivered = 0;
    int cancelled = 0;
    {
        auto pool = std::make_unique<TaskPool>(1);
        std::atomic<bool> firstStarted{false};
        pool->run(
            [&](const CancelToken&) {
                firstStarted = true;
                gate.wait();
                ++jobsRun;
            },
            [&](bool c) {
                ++delivered;
                cancelled += c;
            });
        while (!firstStarted) std::this_thread::sleep_for(100us);
        for (int i = 0; i < kQueued; ++i)
            pool->run([&](const CancelToken&) { ++jobsRun; },
                      [&](bool c) {
                          ++delivered;
                          cancelled += c;
                      });
        std::thread opener([&] {
            std::this_thread::sleep_for(20ms);
            gate.open();
        });
        pool.reset(); // waits for the running job, cancels the queue
        opener.join();
    }
    tickUntil(*runtime, [&] { return delivered >= kQueued + 1; });
    EXPECT_EQ(jobsRun.load(), 1) << "queued jobs never start once the pool is going";
    EXPECT_EQ(delivered, kQueued + 1);
    EXPECT_EQ(cancelled, kQueued);
}

TEST_F(RuntimeTest, ContinuationNeverReachesALaterRuntimeAtTheSameAddress) {
    TaskPool pool(2);
    Gate gate;
    std::atomic<int> started{0};
    int delivered = 0;
    // Both runtimes live in the same storage: the later one has the earlier one's address.
    alignas(Runtime) static std::array<unsigned char, sizeof(Runtime)> storage;
    Runtime* first = new (storage.data()) Runtime();
    for (int i = 0; i < 8; ++i)
        pool.run(
            [&](const CancelToken&) {
                ++started;
                gate.wait();
            },
            [&](bool) { ++delivered; });
    while (started < 2) std::this_thread::sleep_for(100us);
    first->~Runtime(); // under running jobs
    Runtime* second = new (storage.data()) Runtime();
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    gate.open();
    for (int i = 0; i < 200 && started < 8; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    for (int i = 0; i < 5; ++i) second->tick(0.0f);
    EXPECT_EQ(delivered, 0) << "work of a destroyed runtime is dropped, not run by its successor";
    EXPECT_FALSE(second->hasPostedWork());
    second->~Runtime();
    runtime->tick(0.0f);
    EXPECT_EQ(delivered, 0);
}

TEST(RuntimeLifetime, RuntimeOwnedByAStaticOutlivesNothingItNeeds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process the static below is made before the first runtime exists, so it is
    // destroyed after everything the runtimes set up when the first one was made.
    EXPECT_EXIT(
        {
            static std::unique_ptr<Runtime> owned;
            owned = std::make_unique<Runtime>();
            TaskPool::shared().run([](const CancelToken&) {}, [](bool) {});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
