#pragma once
// glTF 2.0 reading behind Model (the glTF library stays in the .cpp).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {
class Model;
}

namespace platform::render_detail {

// From a .gltf or .glb file (by extension) or from .glb bytes; nullptr with
// the reason logged when the data cannot be read.
std::unique_ptr<Model> readGltfFile(const std::string& path);
std::unique_ptr<Model> readGlb(std::span<const uint8_t> bytes, const std::string& name);

} // namespace platform::render_detail
