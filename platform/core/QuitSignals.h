#pragma once
// SIGTERM and SIGINT as an application quit: the handlers only note the
// signal; the game loop calls serviceQuitSignals once per frame, which runs
// what a quit from the game itself runs (pause handlers, quit handlers) and
// flushes the key/value store, so the loop can end and the process exit
// cleanly. A second signal while that runs ends the process at once.

namespace platform {

class Runtime;

// Installs the handlers for SIGTERM and SIGINT (idempotent).
void installQuitSignalHandlers();

// The signal received since the handlers were installed; 0 when none.
int pendingQuitSignal();

// When a signal was received: pauses the application, quits the runtime,
// flushes the current store and returns true. False otherwise.
bool serviceQuitSignals(Runtime& runtime);

} // namespace platform
