// Child process of the store tests.
//
// store_crash_helper <path> <key> <value>
//   Stores one string, flushes, reports "flushed" on stdout and then waits to
//   be killed, so no clean exit (and no destructor flush) ever runs after the
//   flush. A second, unflushed write under "<key>.unflushed" shows whether
//   anything past the flush reached the file. The store stays held meanwhile.
//
// store_crash_helper <path> <key> <value> count
//   Writes 1, 2, 3, ... under key as fast as it can, flushing each and
//   printing each number once its flush returned, until it is killed.
//
// store_crash_helper <path> <key> <value> signal
//   Makes the store current, writes the value without flushing, reports
//   "ready" and runs frames until SIGTERM or SIGINT quits it. A component's
//   pause and quit handlers write "<key>.paused" and "<key>.quit", so the
//   file shows they ran before the store flushed. Exits 0 after the quit.

#include "platform/core/Component.h"
#include "platform/core/QuitSignals.h"
#include "platform/core/Runtime.h"
#include "platform/store/KeyValueStore.h"

#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string g_key;

class QuitRecorder : public platform::Component {
public:
    void onApplicationPause(bool paused) override {
        if (paused) platform::KeyValueStore::current().setInt(g_key + ".paused", 1);
    }
    void onApplicationQuit() override { platform::KeyValueStore::current().setInt(g_key + ".quit", 1); }
};

int runUntilSignalled(const char* path, const char* value) {
    platform::installQuitSignalHandlers();
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(path);
    if (!store) return 1;
    platform::KeyValueStore::setCurrent(std::move(store));
    platform::KeyValueStore::current().setString(g_key, value);

    platform::Runtime runtime;
    runtime.createObject("Recorder")->addComponent<QuitRecorder>();
    std::printf("ready\n");
    std::fflush(stdout);
    // The parent stops reading: later log lines must not meet a closed pipe.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    for (int frame = 0; frame < 600; ++frame) {
        runtime.tick(1.0f / 60.0f);
        if (platform::serviceQuitSignals(runtime)) return 0;
        usleep(16 * 1000);
    }
    return 4;
}

int countUntilKilled(const char* path) {
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(path);
    if (!store) return 1;
    for (int i = 1;; ++i) {
        store->setInt(g_key, i);
        if (!store->flush()) return 1;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool signalMode = argc == 5 && std::strcmp(argv[4], "signal") == 0;
    const bool countMode = argc == 5 && std::strcmp(argv[4], "count") == 0;
    if (argc != 4 && !signalMode && !countMode) {
        std::fprintf(stderr, "usage: %s <path> <key> <value> [signal|count]\n", argv[0]);
        return 2;
    }
    g_key = argv[2];
    if (signalMode) return runUntilSignalled(argv[1], argv[3]);
    if (countMode) return countUntilKilled(argv[1]);

    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(argv[1]);
    if (!store) return 1;
    store->setString(argv[2], argv[3]);
    if (!store->flush()) return 1;
    store->setString(std::string(argv[2]) + ".unflushed", argv[3]);

    std::printf("flushed\n");
    std::fflush(stdout);

    // The parent kills us; leave without cleanup should it never do so.
    for (int i = 0; i < 100; ++i) usleep(100 * 1000);
    _exit(3);
}
