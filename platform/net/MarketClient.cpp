/*
 * Turns the player's market actions into packets for the RoomClient and its market packets into
 * events. The constructor subscribes to the client; from then on onMessage() decodes each packet,
 * updates the listing map where the message concerns a listing, and raises the matching event. The
 * map follows the server's messages alone: list() and close() only send, and their effect shows
 * once MarketListed or MarketClosed arrives.
 */
#include "platform/net/MarketClient.h"

#include "platform/base/Log.h"
#include "platform/net/RoomClient.h"

#include <cstdio>
#include <random>

namespace platform {

namespace {
constexpr const char* kTag = "[Market] ";
}

MarketClient::MarketClient(RoomClient& client, std::string token) : m_client(client), m_token(std::move(token)) {
    if (!proto::validMarketToken(m_token)) Log::error(std::string(kTag) + "The player's market identity is no identity");
    m_client.marketReceived.subscribe(this, [this](const std::vector<uint8_t>& packet) { onMessage(packet); });
    m_client.connectedToMaster.subscribe(this, [this] { identify(); });
    // Listings are keyed by actor numbers of the room, which mean nothing once it is left.
    m_client.leftRoom.subscribe(this, [this] { m_listings.clear(); });
    m_client.playerLeft.subscribe(this, [this](const Player& p) {
        for (auto it = m_listings.begin(); it != m_listings.end();)
            it = it->first.first == p.actor ? m_listings.erase(it) : std::next(it);
    });
    // A client that is already connected has raised connectedToMaster before the subscription
    // above, so the identity is sent here instead.
    if (m_client.isConnectedAndReady()) identify();
}

// The subscribed lambdas hold this, so they must be gone before the object is. The RoomClient has
// to outlive it for the same reason.
MarketClient::~MarketClient() {
    m_client.marketReceived.unsubscribe(this);
    m_client.connectedToMaster.unsubscribe(this);
    m_client.leftRoom.unsubscribe(this);
    m_client.playerLeft.unsubscribe(this);
}

std::string MarketClient::newToken() {
    std::random_device random;
    std::string token;
    char digit[3];
    while (token.size() < proto::kMarketTokenLength) {
        // The mask keeps one byte, printed as two digits with a leading zero: 10 gives "0a".
        // Sixteen rounds make the 32 digits, and the third char of the buffer is for the
        // terminator.
        std::snprintf(digit, sizeof digit, "%02x", static_cast<unsigned>(random() & 0xFF));
        token += digit;
    }
    return token;
}

template <class M>
bool MarketClient::send(proto::MsgType type, const M& message) {
    return m_client.sendMarket(proto::encode(type, message));
}

bool MarketClient::identify() { return send(proto::MsgType::MarketIdentify, proto::MarketIdentify{m_token}); }

bool MarketClient::list(int viewId, const std::string& car, int price, const std::string& listingJson) {
    return send(proto::MsgType::MarketList, proto::MarketList{viewId, car, price, listingJson});
}

bool MarketClient::close(const std::string& car, const std::string& reason) {
    return send(proto::MsgType::MarketClose, proto::MarketClose{car, reason});
}

bool MarketClient::buy(int seller, const std::string& car, uint32_t version, int price) {
    return send(proto::MsgType::MarketBuy, proto::MarketBuy{seller, car, version, price});
}

bool MarketClient::confirm(uint64_t trade) { return send(proto::MsgType::MarketConfirm, proto::MarketTradeRef{trade}); }
bool MarketClient::abort(uint64_t trade) { return send(proto::MsgType::MarketAbort, proto::MarketTradeRef{trade}); }
bool MarketClient::query() { return send(proto::MsgType::MarketQuery, proto::Empty{}); }

// Walks the whole map, since it is keyed by seller and car and not by view. The pointer holds
// until that listing is erased; a relist overwrites it in place.
const proto::MarketListed* MarketClient::findListing(int viewId) const {
    for (const auto& [key, listing] : m_listings)
        if (listing.viewId == viewId) return &listing;
    return nullptr;
}

int MarketClient::localActor() const { return m_client.localActor(); }

void MarketClient::onMessage(const std::vector<uint8_t>& packet) {
    using proto::MsgType;
    // The first byte is the message type, so the packet must not be empty.
    const auto type = static_cast<MsgType>(packet[0]);
    auto decoded = [&](auto& m) {
        if (proto::decode(packet.data(), packet.size(), m)) return true;
        Log::warning(std::string(kTag) + "Dropped a malformed " + proto::toString(type) + " message");
        return false;
    };
    switch (type) {
    case MsgType::MarketListed: {
        proto::MarketListed m;
        if (!decoded(m)) return;
        // The view must belong to the named seller: a listing by actor 3 on a view owned by actor
        // 4 is dropped and never reaches the map.
        if (!m_client.findPlayer(m.seller) || m_client.ownerOf(m.viewId) != m.seller) {
            Log::warning(std::string(kTag) + "Dropped a listing of actor " + std::to_string(m.seller) +
                         " on a view that is not its car");
            return;
        }
        // Stored before the event, so a handler that calls findListing() already sees it. A relist
        // of the same car replaces the old version.
        m_listings[{m.seller, m.car}] = m;
        listed.raise(m);
        return;
    }
    case MsgType::MarketClosed: {
        proto::MarketClosed m;
        if (!decoded(m)) return;
        // Erasing an unknown key does nothing; the event is raised either way.
        m_listings.erase({m.seller, m.car});
        closed.raise(m);
        return;
    }
    case MsgType::MarketHalf: {
        proto::MarketHalf m;
        // 0 is never a trade number, so such a half could not be confirmed or aborted.
        if (decoded(m) && m.trade != 0) half.raise(m);
        return;
    }
    case MsgType::MarketRefused: {
        proto::MarketRefused m;
        if (decoded(m)) refused.raise(m);
        return;
    }
    case MsgType::MarketPending: {
        proto::MarketPending m;
        if (decoded(m)) pending.raise(m.trades);
        return;
    }
    default: return;
    }
}

} // namespace platform
