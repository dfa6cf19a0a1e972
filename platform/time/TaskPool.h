#pragma once
// Background tasks with cancellation whose continuations return to the main
// thread: a job runs on a worker thread, then its continuation is queued to
// the current Runtime and run by its loop at the start of the next frame.
//
// The inline mode (tests) runs the job at once on the calling thread; the
// continuation still waits for the loop, as with real workers.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class Runtime;

// Shared between the starter of a task and the task.
class CancelToken {
public:
    bool cancelled() const { return m_flag->load(std::memory_order_relaxed); }
    void cancel() { m_flag->store(true, std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag = std::make_shared<std::atomic<bool>>(false);
};

class TaskPool {
public:
    enum class Mode { Threads, Inline, Never };

    explicit TaskPool(unsigned threads = 0); // 0: hardware threads - 1, at least 1
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // The process-wide pool.
    static TaskPool& shared();

    // Threads (default), Inline (tests) or Never: jobs are dropped without
    // running, as a platform without working background threads would.
    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }

    // job runs in the background; continuation(cancelled) runs once on the
    // main thread of the runtime current at the call, with cancelled true
    // when the token was cancelled by then (the job may not have run). When
    // that runtime is destroyed first, the continuation is dropped. A pool
    // destroyed with work queued cancels it: those jobs never run, their
    // continuations still come back marked cancelled.
    void run(std::function<void(const CancelToken&)> job, std::function<void(bool cancelled)> continuation,
             CancelToken token = {});

    size_t threadCount() const { return m_threads.size(); }

private:
    struct Task {
        std::function<void(const CancelToken&)> job;
        std::function<void(bool)> continuation;
        CancelToken token;
        uint64_t runtimeGeneration; // of the runtime current at run(); 0: none
    };
    void workerLoop();
    void finish(Task& task);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    bool m_stopping = false;
    Mode m_mode = Mode::Threads;
};

} // namespace platform
