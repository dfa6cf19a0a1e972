#pragma once
// Start of a game helper process run by a kill test: "<exe> <store path>",
// or "<exe> <store path> <mode>" where the helper has a second mode.
// Quiet log, the game's data, background tasks inline, and the store at the
// path as the current one.

#include "platform/base/Log.h"
#include "platform/data/Resources.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"

#include <cstdio>
#include <string>

namespace testing_support {

// 0 when the helper may go on, else the exit code (2 usage, 1 no store).
inline int startGameHelper(int argc, char** argv, const char* mode = nullptr) {
    const bool withMode = argc == 3 && mode && std::string(argv[2]) == mode;
    if (argc != 2 && !withMode) {
        std::fprintf(stderr, "usage: %s <store path>%s%s%s\n", argv[0], mode ? " [" : "", mode ? mode : "",
                     mode ? "]" : "");
        return 2;
    }
    platform::Log::setConsoleEnabled(false);
    platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Inline);
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(argv[1]);
    if (!store) return 1;
    platform::KeyValueStore::setCurrent(std::move(store));
    return 0;
}

} // namespace testing_support
