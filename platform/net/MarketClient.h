#pragma once
// The game's side of the car market on a RoomClient: presents the player's
// identity at every connection, sends listings, closings, buys and the
// answers to trade halves, and raises what the server says. What a listing
// or a half means for the player's store is the game's (CarSaleLedger).
//
// Every message is checked against what this client knows: a listing or a
// closing names a seller who is in the room; a half names the trade the
// server referees. The server holds the truth on who may sell and buy.

#include "platform/core/Event.h"
#include "platform/net/MarketMessages.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class RoomClient;

class MarketClient {
public:
    // token: the player's identity (32 lowercase hex digits, MarketClient::newToken).
    MarketClient(RoomClient& client, std::string token);
    ~MarketClient();
    MarketClient(const MarketClient&) = delete;
    MarketClient& operator=(const MarketClient&) = delete;

    static std::string newToken();

    // Sent at once when connected (and again at each connection); false when not connected.
    bool identify();
    bool list(int viewId, const std::string& car, int price, const std::string& listingJson);
    bool close(const std::string& car, const std::string& reason);
    bool buy(int seller, const std::string& car, uint32_t version, int price);
    bool confirm(uint64_t trade);
    bool abort(uint64_t trade);
    bool query();

    // The listings in the room now, by (seller actor, car).
    using Key = std::pair<int, std::string>;
    const std::map<Key, proto::MarketListed>& listings() const { return m_listings; }
    const proto::MarketListed* findListing(int viewId) const;
    int localActor() const;

    Event<const proto::MarketListed&> listed;
    Event<const proto::MarketClosed&> closed;
    Event<const proto::MarketHalf&> half;
    Event<const proto::MarketRefused&> refused;
    Event<int> pending; // unfinished trades, answering query()

private:
    void onMessage(const std::vector<uint8_t>& packet);
    template <class M>
    bool send(proto::MsgType type, const M& message);

    RoomClient& m_client;
    std::string m_token;
    std::map<Key, proto::MarketListed> m_listings;
};

} // namespace platform
