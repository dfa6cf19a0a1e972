#pragma once
// The room server's referee for car sales between players. A listing
// belongs to the actor who made it; only that actor relists or closes it,
// and each relist gets a new version. A buyer names the listing's seller,
// car, version and price as it saw them; the sale is decided here, once:
// the listing is locked for that trade (no second buyer, no relist, no
// close) until both sides confirm they applied their half (buyer debited
// and owning, seller credited and no longer owning). A decided trade stays
// decided when a party leaves, so its half can be completed later, never
// applied twice (confirmations are idempotent).
//
// Not yet spoken by the server: the messages that carry these calls come
// with the room scene's sale panels.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace platform {

enum class MarketResult {
    Ok,
    BadListing,   // price out of range or a car name that is no name
    NotSeller,    // the listing is someone else's
    NoListing,
    Locked,       // a buy is in flight
    Stale,        // the buyer saw another version or price
    SellerAbsent,
    OwnListing,   // a seller cannot buy its own car
    UnknownTrade, // no such trade, or the sender is no party to it
};
const char* toString(MarketResult result);

struct MarketListing {
    int seller = 0;
    std::string car;
    int price = 0;         // coins
    uint32_t version = 0;  // grows with every relist
    uint64_t trade = 0;    // the trade it is locked for; 0 when free
};

struct MarketTrade {
    uint64_t id = 0;
    int buyer = 0;
    int seller = 0;
    std::string car;
    int price = 0;
    bool buyerApplied = false;
    bool sellerApplied = false;
};

class MarketArbiter {
public:
    static constexpr int kMaxPrice = 100'000'000;
    static constexpr size_t kMaxCarName = 32;

    MarketResult list(int seller, const std::string& car, int price, uint32_t* version = nullptr);
    MarketResult close(int sender, const std::string& car);
    MarketResult buy(int buyer, int seller, const std::string& car, uint32_t version, int price, bool sellerPresent,
                     uint64_t* trade = nullptr);
    // A party's half is applied and flushed; the listing goes once both are.
    MarketResult confirm(int sender, uint64_t trade);
    // An actor left the room: its free listings close; decided trades stay.
    void leave(int actor);

    const MarketListing* find(int seller, const std::string& car) const;
    const MarketTrade* trade(uint64_t id) const;
    size_t listingCount() const { return m_listings.size(); }

private:
    using Key = std::pair<int, std::string>;
    std::map<Key, MarketListing> m_listings;
    std::map<uint64_t, MarketTrade> m_trades;
    uint64_t m_nextTrade = 1;
};

} // namespace platform
