#pragma once
// Shared set-up of the fuzz targets: a quiet log, a runtime, and a scratch
// folder of the process (removed and made again for each input).

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fuzz_support {

inline platform::Runtime& runtime() {
    static std::unique_ptr<platform::Runtime> rt = [] {
        platform::Log::setConsoleEnabled(false);
        return std::make_unique<platform::Runtime>();
    }();
    return *rt;
}

// An empty folder for this input; /dev/shm when there is one, to keep file work off the disk.
inline std::filesystem::path freshScratch(const char* target) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    const std::filesystem::path dir = base / (std::string("fuzz-") + target + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir;
}

} // namespace fuzz_support
