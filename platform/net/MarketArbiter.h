#pragma once
// The room server's referee for car sales between players. A listing
// belongs to the actor who made it; only that actor relists or closes it,
// and each relist gets a new version. A buyer names the listing's seller,
// car, version and price as it saw them; the sale is decided here, once:
// the listing is locked for that trade (no second buyer, no relist, no
// close) until both sides confirm they applied their half (buyer debited
// and owning, seller credited and no longer owning). A decided trade stays
// decided when a party leaves, so its half can be completed later, never
// applied twice (confirmations are idempotent). The buyer's half comes
// first: the seller's is due only once the buyer applied, and until then
// the buyer may abort (it could not pay), which frees the listing with
// nothing moved.
//
// Parties are numbers the caller gives (the room server's reconnection
// identities), so a trade outlives the connection and the room it was
// made in. Trade numbers are random 64-bit values, never 0, so a client's
// record of the trades it applied never mistakes a new one for an old one.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>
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
    NotDue,       // the seller's half before the buyer's, or an abort after it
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

    MarketArbiter();

    MarketResult list(int seller, const std::string& car, int price, uint32_t* version = nullptr);
    MarketResult close(int sender, const std::string& car);
    MarketResult buy(int buyer, int seller, const std::string& car, uint32_t version, int price, bool sellerPresent,
                     uint64_t* trade = nullptr);
    // A party's half is applied and flushed; the listing goes once both are.
    MarketResult confirm(int sender, uint64_t trade);
    // The buyer could not apply its half: the trade is undone, the listing free again.
    MarketResult abort(int sender, uint64_t trade);
    // A trade kept from an earlier run of the server: it and its locked listing come back.
    void restore(const MarketTrade& trade);
    // An actor left the room: its free listings close; decided trades stay.
    void leave(int actor);

    const MarketListing* find(int seller, const std::string& car) const;
    const MarketTrade* trade(uint64_t id) const;
    // The unfinished trades the party is in.
    std::vector<const MarketTrade*> tradesOf(int party) const;
    size_t listingCount() const { return m_listings.size(); }

private:
    using Key = std::pair<int, std::string>;
    std::map<Key, MarketListing> m_listings;
    std::map<uint64_t, MarketTrade> m_trades;
    std::mt19937_64 m_random;
};

} // namespace platform
