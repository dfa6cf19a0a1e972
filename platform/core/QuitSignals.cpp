/*
 * Splits a quit between signal context and the game loop: the handler only stores the signal
 * number in a flag, and the loop polls it and does the logging, hooks and flush, which are not
 * allowed inside a signal handler.
 */
#include "platform/core/QuitSignals.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/store/KeyValueStore.h"

#include <csignal>
#include <string>

namespace platform {
namespace {

volatile std::sig_atomic_t g_quitSignal = 0;

extern "C" void noteQuitSignal(int signal) { g_quitSignal = signal; }

} // namespace

void installQuitSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    // The second signal takes the default action: a stuck quit can still be interrupted.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int pendingQuitSignal() { return g_quitSignal; }

bool serviceQuitSignals(Runtime& runtime) {
    const int signal = g_quitSignal;
    if (signal == 0) return false;
    // Cleared before the hooks run, so the next frame's call does not quit again.
    g_quitSignal = 0;
    Log::info("Quit on signal " + std::to_string(signal));
    runtime.setApplicationPaused(true);
    runtime.quit();
    // Last, so that values written by the pause and quit hooks are included.
    KeyValueStore::current().flush();
    return true;
}

} // namespace platform
