/*
 * Decides car sales with two maps, listings by seller and car and unfinished trades by number.
 * buy() ties them together by writing the new trade's number into the listing; while that number
 * is nonzero, list(), close() and buy() answer Locked and leave() passes the listing by. confirm()
 * ends a trade by removing both entries, abort() by removing the trade and freeing the listing. No
 * mutex guards the maps, so calls must not overlap across threads.
 */
#include "platform/net/MarketArbiter.h"

#include "platform/net/Protocol.h"

namespace platform {

// With no default case, compilers can warn when a new enumerator is missing here; "?" is left for
// values outside the enum.
const char* toString(MarketResult result) {
    switch (result) {
    case MarketResult::Ok: return "Ok";
    case MarketResult::BadListing: return "BadListing";
    case MarketResult::NotSeller: return "NotSeller";
    case MarketResult::NoListing: return "NoListing";
    case MarketResult::Locked: return "Locked";
    case MarketResult::Stale: return "Stale";
    case MarketResult::SellerAbsent: return "SellerAbsent";
    case MarketResult::OwnListing: return "OwnListing";
    case MarketResult::UnknownTrade: return "UnknownTrade";
    case MarketResult::NotDue: return "NotDue";
    }
    return "?";
}

MarketArbiter::MarketArbiter() : m_random(std::random_device{}()) {}

MarketResult MarketArbiter::list(int seller, const std::string& car, int price, uint32_t* version) {
    if (seller <= 0 || price < 0 || price > kMaxPrice || !proto::validText(car, kMaxCarName))
        return MarketResult::BadListing;
    // operator[] makes the entry when it is absent. A new one has trade 0, so the Locked return
    // below never leaves a blank listing behind.
    MarketListing& listing = m_listings[{seller, car}];
    if (listing.trade != 0) return MarketResult::Locked;
    listing.seller = seller;
    listing.car = car;
    listing.price = price;
    // A new entry counts from 0, so its first listing is version 1 and a relist makes it 2; a buy
    // that still names version 1 is then Stale.
    ++listing.version;
    if (version) *version = listing.version;
    return MarketResult::Ok;
}

MarketResult MarketArbiter::close(int sender, const std::string& car) {
    auto it = m_listings.find({sender, car});
    if (it == m_listings.end()) return MarketResult::NoListing; // a stranger's close finds nothing of its own
    if (it->second.trade != 0) return MarketResult::Locked;
    m_listings.erase(it);
    return MarketResult::Ok;
}

MarketResult MarketArbiter::buy(int buyer, int seller, const std::string& car, uint32_t version, int price,
                                bool sellerPresent, uint64_t* trade) {
    auto it = m_listings.find({seller, car});
    if (it == m_listings.end()) return MarketResult::NoListing;
    MarketListing& listing = it->second;
    if (buyer == seller) return MarketResult::OwnListing;
    if (listing.trade != 0) return MarketResult::Locked;
    if (listing.version != version || listing.price != price) return MarketResult::Stale;
    if (!sellerPresent) return MarketResult::SellerAbsent;
    MarketTrade t;
    // Draws again on 0, which marks a free listing, and on the number of a trade still held.
    do t.id = m_random();
    while (t.id == 0 || m_trades.count(t.id));
    t.buyer = buyer;
    t.seller = seller;
    t.car = car;
    t.price = price;
    listing.trade = t.id;
    m_trades[t.id] = t;
    if (trade) *trade = t.id;
    return MarketResult::Ok;
}

MarketResult MarketArbiter::confirm(int sender, uint64_t id) {
    auto it = m_trades.find(id);
    if (it == m_trades.end()) return MarketResult::UnknownTrade;
    MarketTrade& t = it->second;
    // A buyer may confirm again and gets Ok while the trade is open. A third party gets the same
    // answer as for an unknown number, so it learns nothing about the trade.
    if (sender == t.buyer) t.buyerApplied = true;
    else if (sender != t.seller) return MarketResult::UnknownTrade;
    else if (!t.buyerApplied) return MarketResult::NotDue;
    else t.sellerApplied = true;
    if (t.buyerApplied && t.sellerApplied) {
        // The listing goes first because its key is read through t, which refers into the trade
        // erased next.
        m_listings.erase({t.seller, t.car});
        m_trades.erase(it);
    }
    return MarketResult::Ok;
}

MarketResult MarketArbiter::abort(int sender, uint64_t id) {
    auto it = m_trades.find(id);
    if (it == m_trades.end() || it->second.buyer != sender) return MarketResult::UnknownTrade;
    if (it->second.buyerApplied) return MarketResult::NotDue;
    auto listing = m_listings.find({it->second.seller, it->second.car});
    // Frees the listing only if it is locked for this very trade, so a lock held by another trade
    // stays.
    if (listing != m_listings.end() && listing->second.trade == id) listing->second.trade = 0;
    m_trades.erase(it);
    return MarketResult::Ok;
}

void MarketArbiter::restore(const MarketTrade& t) {
    // A trade already held is left as it is, so restoring it twice cannot reset its applied flags.
    if (t.id == 0 || m_trades.count(t.id)) return;
    m_trades[t.id] = t;
    MarketListing& listing = m_listings[{t.seller, t.car}];
    listing.seller = t.seller;
    listing.car = t.car;
    listing.price = t.price;
    listing.trade = t.id;
}

// The pointers lead into m_trades and each holds until its trade is confirmed by both sides or
// aborted.
std::vector<const MarketTrade*> MarketArbiter::tradesOf(int party) const {
    std::vector<const MarketTrade*> out;
    for (const auto& [id, t] : m_trades)
        if (t.buyer == party || t.seller == party) out.push_back(&t);
    return out;
}

void MarketArbiter::leave(int actor) {
    for (auto it = m_listings.begin(); it != m_listings.end();) {
        // erase() returns the next entry, so the iterator advances here only when nothing was
        // removed.
        if (it->second.seller == actor && it->second.trade == 0) it = m_listings.erase(it);
        else ++it;
    }
}

const MarketListing* MarketArbiter::find(int seller, const std::string& car) const {
    auto it = m_listings.find({seller, car});
    return it == m_listings.end() ? nullptr : &it->second;
}

const MarketTrade* MarketArbiter::trade(uint64_t id) const {
    auto it = m_trades.find(id);
    return it == m_trades.end() ? nullptr : &it->second;
}

} // namespace platform
