// Background tasks: continuations come back to the main thread through the loop.

#include "TestRuntime.h"

#include "platform/time/TaskPool.h"

#include <thread>

using namespace platform;
using testing_support::RuntimeTest;

namespace {

// The job stores jobThread before it sets the atomic jobRan, so once the main thread has seen
// jobRan it can read jobThread without a race. contRan and contThread are plain variables because
// the continuation runs inside tick(), on the main thread itself.
TEST_F(RuntimeTest, ContinuationRunsOnTheMainThreadInTheLoop) {
    TaskPool pool(2);
    const std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> jobRan{false};
    std::thread::id jobThread, contThread;
    bool contRan = false;
    pool.run(
        [&](const CancelToken&) {
            jobThread = std::this_thread::get_id();
            jobRan = true;
        },
        [&](bool cancelled) {
            EXPECT_FALSE(cancelled);
            contThread = std::this_thread::get_id();
            contRan = true;
        });
    for (int i = 0; i < 1000 && !jobRan; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(jobRan);
    // A job's end and the posting of its continuation are separate moments, so jobRan alone is not
    // enough: a tick in between would find nothing to run.
    for (int i = 0; i < 1000 && !runtime->hasPostedWork() && !contRan; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(contRan); // waits for the loop
    runtime->tick(0.02f);
    EXPECT_TRUE(contRan);
    EXPECT_NE(jobThread, mainId);
    EXPECT_EQ(contThread, mainId);
}

TEST_F(RuntimeTest, InlineAndNeverModesAndCancellation) {
    TaskPool pool(1);
    pool.setMode(TaskPool::Mode::Inline);
    int ran = 0;
    bool cont = false;
    pool.run([&](const CancelToken&) { ++ran; }, [&](bool) { cont = true; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(cont);
    runtime->tick(0.02f);
    EXPECT_TRUE(cont);

    // With the token cancelled before run(), the job is skipped and ran stays 1, yet the
    // continuation still arrives, with true.
    CancelToken token;
    token.cancel();
    bool wasCancelled = false;
    pool.run([&](const CancelToken&) { ++ran; }, [&](bool c) { wasCancelled = c; }, token);
    runtime->tick(0.02f);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(wasCancelled);

    // Never drops both halves, so not even a cancelled continuation comes back.
    pool.setMode(TaskPool::Mode::Never);
    bool neverCont = false;
    pool.run([&](const CancelToken&) { ++ran; }, [&](bool) { neverCont = true; });
    runtime->tick(0.02f);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(neverCont);
}

} // namespace
