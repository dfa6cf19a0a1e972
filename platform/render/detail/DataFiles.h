#pragma once
// Finding non-JSON data files (images, models) by resource name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::render_detail {

// The first file below the data root named name + one of the extensions
// (tried in order, case-sensitive), or none.
std::optional<std::string> findDataFile(const std::string& name, const std::vector<std::string>& extensions);
// Whole file, or none when unreadable.
std::optional<std::vector<uint8_t>> readFile(const std::string& path);

} // namespace platform::render_detail
