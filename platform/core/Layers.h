#pragma once
// The table of named layers: 32 slots. Layer 2 is the one rays ignore by
// default. Names beyond the built-in ones come from the data file
// "ProjectSettings" ({"layers": {"8": "VEKO_Vehicle", ...}}), read on first use
// through the loader the data area registers (core reads no files).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::Layers {

inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// What queries hit unless told otherwise: everything but layer 2.
inline constexpr uint32_t kDefaultRaycastMask = ~(1u << kIgnoreRaycast);

// -1 for an unknown name.
int nameToLayer(std::string_view name);
// Empty for an unnamed slot or an index outside 0..31.
std::string layerToName(int layer);
void setLayerName(int layer, std::string name);
inline constexpr uint32_t maskOf(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
uint32_t maskOf(std::string_view name);
// Forgets the loaded names (test fixtures).
void reset();

// Reads a data file by name, nullptr when there is none.
using SettingsLoader = const nlohmann::ordered_json* (*)(const std::string& name);
void setSettingsLoader(SettingsLoader loader);

} // namespace platform::Layers
