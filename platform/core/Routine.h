#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the
// runtime's loop.
//
//   Routine Blink() {
//       co_await WaitSeconds{0.5f};   // scaled time; never ends at time scale 0
//       co_await NextFrame{};
//       co_await WaitUntil{[&] { return ready; }};
//   }
//   startRoutine(Blink());
//
// A started routine runs at once up to its first wait. Waits resume at fixed
// points of the loop: frame waits, timed waits and conditions after the frame
// phase; physics-step waits after each physics step; end-of-frame waits after
// the late-frame phase.

#include <coroutine>
#include <cstdint>
#include <functional>

namespace platform {

using RoutineId = uint64_t;

enum class WaitKind { NextFrame, ScaledSeconds, RealSeconds, EndOfFrame, PhysicsStep, Until, While };

struct WaitRequest {
    WaitKind kind = WaitKind::NextFrame;
    double until = 0.0;             // target time for the timed waits, s
    std::function<bool()> predicate; // Until / While
    bool armed = false;             // target time not yet computed
    float seconds = 0.0f;           // requested duration, s
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        bool done = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            m_handle = other.m_handle;
            other.m_handle = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(m_handle); }
    bool done() const { return !m_handle || m_handle.promise().done; }
    // Runs to the next wait. Returns false once finished.
    bool resume() {
        if (done()) return false;
        m_handle.resume();
        return !done();
    }
    WaitRequest& wait() { return m_handle.promise().wait; }

private:
    void destroy() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

namespace detail {
template <class Derived>
struct AwaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
    void await_suspend(Routine::Handle h) const {
        WaitRequest& w = h.promise().wait;
        w = WaitRequest{};
        static_cast<const Derived*>(this)->fill(w);
    }
};
} // namespace detail

struct NextFrame : detail::AwaitBase<NextFrame> {
    void fill(WaitRequest& w) const { w.kind = WaitKind::NextFrame; }
};
struct EndOfFrame : detail::AwaitBase<EndOfFrame> {
    void fill(WaitRequest& w) const { w.kind = WaitKind::EndOfFrame; }
};
struct NextPhysicsStep : detail::AwaitBase<NextPhysicsStep> {
    void fill(WaitRequest& w) const { w.kind = WaitKind::PhysicsStep; }
};
struct WaitSeconds : detail::AwaitBase<WaitSeconds> {
    float seconds = 0.0f; // scaled game time, s
    explicit WaitSeconds(float s) : seconds(s) {}
    void fill(WaitRequest& w) const {
        w.kind = WaitKind::ScaledSeconds;
        w.seconds = seconds;
        w.armed = true;
    }
};
struct WaitRealSeconds : detail::AwaitBase<WaitRealSeconds> {
    float seconds = 0.0f; // unscaled real time, s
    explicit WaitRealSeconds(float s) : seconds(s) {}
    void fill(WaitRequest& w) const {
        w.kind = WaitKind::RealSeconds;
        w.seconds = seconds;
        w.armed = true;
    }
};
struct WaitUntil : detail::AwaitBase<WaitUntil> {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    void fill(WaitRequest& w) const {
        w.kind = WaitKind::Until;
        w.predicate = predicate;
    }
};
struct WaitWhile : detail::AwaitBase<WaitWhile> {
    std::function<bool()> predicate;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    void fill(WaitRequest& w) const {
        w.kind = WaitKind::While;
        w.predicate = predicate;
    }
};

} // namespace platform
