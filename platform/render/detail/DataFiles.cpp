#include "platform/render/detail/DataFiles.h"

#include "platform/data/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform::render_detail {

std::optional<std::string> findDataFile(const std::string& name, const std::vector<std::string>& extensions) {
    namespace fs = std::filesystem;
    // A name is a bare resource name, never a path: "../x" must not leave the data root.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "." || name == "..")
        return std::nullopt;
    std::error_code ec;
    const fs::path root(Resources::dataRoot());
    if (!fs::is_directory(root, ec)) return std::nullopt;
    std::vector<fs::path> candidates;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& p = it->path();
        if (p.stem().string() != name) continue;
        candidates.push_back(p);
    }
    // Directory order is unspecified; sort so the same file wins every time.
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& ext : extensions)
        for (const fs::path& p : candidates)
            if (p.extension().string() == ext) return p.string();
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

} // namespace platform::render_detail
