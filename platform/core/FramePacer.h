#pragma once
// Paces a real-time loop to a target frame rate and measures the frame time.
//
// wait(target) returns once 1/target s have passed since the previous frame
// began (at once for target <= 0), and returns the real length of that frame
// in s. Deadlines advance by whole periods so a steady loop does not drift; a
// loop that falls more than a frame behind restarts its schedule instead of
// racing to catch up.
//
// The clock and the sleep are injectable so tests run on a fake clock.

#include <functional>

namespace platform {

class FramePacer {
public:
    using Clock = std::function<double()>;            // monotonic time, s
    using Sleep = std::function<void(double seconds)>; // blocks about that long

    FramePacer(); // the steady clock and the thread sleep
    FramePacer(Clock clock, Sleep sleep);

    // Frame length in s (0 for the first frame).
    double wait(int targetFrameRate);
    void reset() { m_started = false; }

private:
    Clock m_clock;
    Sleep m_sleep;
    bool m_started = false;
    double m_frameStart = 0.0; // s, clock time the current frame began
    double m_deadline = 0.0;   // s, clock time the next frame may begin
};

} // namespace platform
