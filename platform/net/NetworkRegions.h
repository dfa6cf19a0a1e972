#pragma once
// Named room-server addresses ("eu" -> host:port), read from the data asset
// "NetworkRegions". A region the asset does not list is refused by name.

#include "platform/data/Asset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct NetworkRegion {
    std::string code;              // "eu"
    std::string host = "127.0.0.1"; // name or address of the server
    int port = 47800;              // UDP port
};

class NetworkRegions : public Asset {
    PLATFORM_ASSET(NetworkRegions)
public:
    static constexpr const char* kResourceName = "NetworkRegions";
    static constexpr int kDefaultPort = 47800;

    std::vector<NetworkRegion> regions;

    // The loaded asset; without one, a built-in list holding only "eu" on this machine.
    static const NetworkRegions& instance();
    const NetworkRegion* find(const std::string& code) const;
};

} // namespace platform
