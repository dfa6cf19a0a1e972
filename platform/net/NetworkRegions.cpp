/*
 * Registers the region list with the type system and looks regions up by code. instance() asks
 * Resources on each call and turns to the built-in list only when that yields nothing.
 */
#include "platform/net/NetworkRegions.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

#include <memory>

namespace platform {

PLATFORM_REGISTER_STRUCT(NetworkRegion) {
    t.field("code", &NetworkRegion::code);
    t.field("host", &NetworkRegion::host);
    t.field("port", &NetworkRegion::port);
}

PLATFORM_REGISTER_ASSET(NetworkRegions, Asset) { t.field("regions", &NetworkRegions::regions); }

const NetworkRegions& NetworkRegions::instance() {
    if (const NetworkRegions* loaded = Resources::load<NetworkRegions>(kResourceName)) return *loaded;
    // Built once, on first need, and kept for the life of the program, so references to it stay
    // valid.
    static const std::unique_ptr<NetworkRegions> fallback = [] {
        auto r = std::make_unique<NetworkRegions>();
        r->regions.push_back(NetworkRegion{"eu", "127.0.0.1", kDefaultPort});
        return r;
    }();
    return *fallback;
}

// Matches the exact code, and the first entry wins among duplicates; null when none fits.
const NetworkRegion* NetworkRegions::find(const std::string& code) const {
    for (const NetworkRegion& r : regions)
        if (r.code == code) return &r;
    return nullptr;
}

} // namespace platform
