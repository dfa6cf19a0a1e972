/*
 * Runs jobs on a fixed set of worker threads and hands each continuation to the Runtime that was
 * current when run() was called. In threaded mode run() queues a Task under m_mutex, a worker
 * takes it from the front, and finish() posts the result.
 */
#include "platform/time/TaskPool.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"

namespace platform {

// With 8 hardware threads this starts 7 workers; with 1, or 0 for an unknown count, it starts one.
TaskPool::TaskPool(unsigned threads) {
    if (threads == 0) {
        const unsigned hw = std::thread::hardware_concurrency();
        threads = hw > 1 ? hw - 1 : 1;
    }
    for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { workerLoop(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Only queued tasks are cancelled here; join() still waits for a job that is already
        // running.
        for (Task& t : m_queue) t.token.cancel();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

TaskPool& TaskPool::shared() {
    static TaskPool pool;
    return pool;
}

void TaskPool::finish(Task& task) {
    if (!task.continuation || task.runtimeGeneration == 0) return;
    // Read before posting, so a cancel made after this point does not change what the continuation
    // receives.
    const bool cancelled = task.token.cancelled();
    Runtime::postIfAlive(task.runtimeGeneration, [cont = std::move(task.continuation), cancelled] { cont(cancelled); });
}

void TaskPool::run(std::function<void(const CancelToken&)> job, std::function<void(bool)> continuation,
                   CancelToken token) {
    const Runtime* runtime = Runtime::currentOrNull();
    Task task{std::move(job), std::move(continuation), token, runtime ? runtime->generation() : 0};
    switch (m_mode) {
    case Mode::Never: return;
    case Mode::Inline:
        if (task.job && !task.token.cancelled()) task.job(task.token);
        finish(task);
        return;
    case Mode::Threads: break;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void TaskPool::workerLoop() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping alone does not end a worker: the queue is drained first so cancelled tasks
            // still reach finish().
            if (m_stopping && m_queue.empty()) return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (task.job && !task.token.cancelled()) task.job(task.token);
        finish(task);
    }
}

} // namespace platform
