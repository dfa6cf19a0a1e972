#include "platform/core/FramePacer.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {
// Below this much time left the wait yields instead of sleeping: thread
// sleeps overshoot by about a scheduler tick.
constexpr double kSpinSeconds = 0.0015; // s

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
void threadSleep(double seconds) {
    if (seconds > kSpinSeconds)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds - kSpinSeconds));
    else
        std::this_thread::yield();
}
} // namespace

FramePacer::FramePacer() : FramePacer(steadySeconds, threadSleep) {}

FramePacer::FramePacer(Clock clock, Sleep sleep) : m_clock(std::move(clock)), m_sleep(std::move(sleep)) {}

double FramePacer::wait(int targetFrameRate) {
    double now = m_clock();
    if (!m_started) {
        m_started = true;
        m_frameStart = now;
        m_deadline = now;
        if (targetFrameRate > 0) m_deadline += 1.0 / targetFrameRate;
        return 0.0;
    }
    if (targetFrameRate > 0) {
        const double period = 1.0 / targetFrameRate;
        while (now < m_deadline) {
            m_sleep(m_deadline - now);
            now = m_clock();
        }
        m_deadline += period;
        if (m_deadline < now) m_deadline = now + period; // fell behind: no catch-up burst
    }
    const double frame = now - m_frameStart;
    m_frameStart = now;
    return frame;
}

} // namespace platform
