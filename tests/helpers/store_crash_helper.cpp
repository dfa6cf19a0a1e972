// Child process of the store tests: stores one string, flushes, reports
// "flushed" on stdout and then waits to be killed, so no clean exit (and no
// destructor flush) ever runs after the flush.
//
// Usage: store_crash_helper <path> <key> <value>
// A second, unflushed write under "<key>.unflushed" shows whether anything
// past the flush reached the file.

#include "platform/store/KeyValueStore.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <path> <key> <value>\n", argv[0]);
        return 2;
    }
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
