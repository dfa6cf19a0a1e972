#pragma once
// The car market's messages between the room service and its clients (the
// market's types in proto::MsgType). The server referees every sale
// (MarketArbiter): a client names only its own listings and the listing it
// saw; who sells and who buys is what the server knows of the sender.
//
// A player is known to the market by its identity: a secret token the game
// keeps in its own store and presents once per connection (MarketIdentify),
// so a sale decided while it was away reaches it when it comes back. The
// token never leaves the server; other players see actor numbers only.
//
// A decided sale is one trade with two halves. The buyer's half comes first
// (debit and ownership); once the buyer confirms it, the seller's half
// (credit, car given up) is sent. A buyer that cannot apply its half
// (coins spent meanwhile, the model already owned) aborts the trade before
// anything moved. Every half is sent again at each identification until it
// is confirmed; a client keeps the trades it applied and never applies one
// twice.

#include "platform/net/Protocol.h"

#include <cstdint>
#include <string>

namespace platform::proto {

constexpr size_t kMarketTokenLength = 32;  // lowercase hex
constexpr size_t kMaxCarNameLength = 32;
constexpr size_t kMaxListingLength = 1024; // the listing's JSON
constexpr int32_t kMaxMarketPrice = 100'000'000; // coins

// A trade number: 64 bits, as two 32-bit halves on the wire.
template <class S>
bool serializeTrade(S& s, uint64_t& trade) {
    uint32_t high = static_cast<uint32_t>(trade >> 32), low = static_cast<uint32_t>(trade);
    if (!serializeInt(s, high, 0, UINT32_MAX) || !serializeInt(s, low, 0, UINT32_MAX)) return false;
    trade = static_cast<uint64_t>(high) << 32 | low;
    return true;
}

// True for 32 lowercase hex digits.
inline bool validMarketToken(const std::string& token) {
    if (token.size() != kMarketTokenLength) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

struct MarketIdentify {
    std::string token;
    template <class S>
    bool serialize(S& s) {
        return serializeString(s, token, kMarketTokenLength);
    }
};

// The sender lists (or relists) its car, shown over its view.
struct MarketList {
    int32_t viewId = 0;
    std::string car;
    int32_t price = 0;
    std::string listing;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, viewId, 1, kMaxViewId) && serializeString(s, car, kMaxCarNameLength) &&
               serializeInt(s, price, 0, kMaxMarketPrice) && serializeString(s, listing, kMaxListingLength);
    }
};

// The sender withdraws its listing; `reason` is "cancelled" or empty (left the sale area).
struct MarketClose {
    std::string car;
    std::string reason;
    template <class S>
    bool serialize(S& s) {
        return serializeString(s, car, kMaxCarNameLength) && serializeString(s, reason, kMaxNameLength);
    }
};

// A buy of the listing as the buyer saw it.
struct MarketBuy {
    int32_t seller = 0; // actor number in the buyer's room
    std::string car;
    uint32_t version = 0;
    int32_t price = 0;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, seller, 1, kMaxActor) && serializeString(s, car, kMaxCarNameLength) &&
               serializeInt(s, version, 0, UINT32_MAX) && serializeInt(s, price, 0, kMaxMarketPrice);
    }
};

// MarketConfirm (the half is applied and flushed) and MarketAbort (the buyer cannot apply it).
struct MarketTradeRef {
    uint64_t trade = 0;
    template <class S>
    bool serialize(S& s) {
        return serializeTrade(s, trade);
    }
};

// A listing in the room, to everyone in it and to players who join later.
struct MarketListed {
    int32_t seller = 0; // actor
    int32_t viewId = 0;
    std::string car;
    int32_t price = 0;
    uint32_t version = 0;
    std::string listing;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, seller, 1, kMaxActor) && serializeInt(s, viewId, 1, kMaxViewId) &&
               serializeString(s, car, kMaxCarNameLength) && serializeInt(s, price, 0, kMaxMarketPrice) &&
               serializeInt(s, version, 0, UINT32_MAX) && serializeString(s, listing, kMaxListingLength);
    }
};

// A listing closed: "sold" (with the buyer), "cancelled", or "" (withdrawn, seller gone).
struct MarketClosed {
    int32_t seller = 0;
    int32_t viewId = 0;
    std::string car;
    std::string reason;
    std::string buyerName;
    int32_t buyerId = 0;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, seller, 1, kMaxActor) && serializeInt(s, viewId, 1, kMaxViewId) &&
               serializeString(s, car, kMaxCarNameLength) && serializeString(s, reason, kMaxNameLength) &&
               serializeString(s, buyerName, kMaxNameLength) && serializeInt(s, buyerId, 0, kMaxActor);
    }
};

// One party's half of a decided trade.
struct MarketHalf {
    uint64_t trade = 0;
    bool buyer = false; // this half debits and gives the car; else credits and takes it
    std::string car;
    int32_t price = 0;
    std::string counterpart; // the other party's name at the sale
    std::string listing;     // what the buyer's loadout takes
    template <class S>
    bool serialize(S& s) {
        return serializeTrade(s, trade) && serializeBool(s, buyer) && serializeString(s, car, kMaxCarNameLength) &&
               serializeInt(s, price, 0, kMaxMarketPrice) && serializeString(s, counterpart, kMaxNameLength) &&
               serializeString(s, listing, kMaxListingLength);
    }
};

struct MarketRefused {
    MsgType operation = MsgType::MarketList;
    std::string car;
    std::string reason; // MarketResult's name
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, operation, 1, static_cast<int64_t>(MsgType::LastClient)) &&
               serializeString(s, car, kMaxCarNameLength) && serializeString(s, reason, kMaxMessageLength);
    }
};

// The trades the party is in that are not complete yet (answer to MarketQuery).
struct MarketPending {
    int32_t trades = 0;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, trades, 0, INT32_MAX);
    }
};

} // namespace platform::proto
