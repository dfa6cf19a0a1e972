#pragma once
// The room service: one process hosting the lobbies and rooms of every
// application version (players of different versions never see each other).
//
// Trust. No client is believed: the server stamps every relayed message
// with its true sender; only a view's owner may stream it, destroy it, or
// send the calls its room reserves to owners; buffered calls of a view are
// removed only by its owner unless the room lets anyone remove that method;
// sizes, counts, string lengths, ranges and types are checked by the
// decoders. A message that fails any check is dropped with one log line and
// counted; it is never applied and never relayed.
//
// Rooms. Actor numbers start at 1 and grow; a number is never reused in a
// room. Each room keeps one ordered cache of live creations and buffered
// calls; a joining player receives, right after the join, the creations and
// then the calls, each in send order; destroying a view drops its creation and its calls; a leaving
// player's views are destroyed for everyone and every cache entry it sent
// or that belongs to its views is purged. An empty room is destroyed. The
// cache is bounded in bytes per room, per player and for the whole server
// (ServerConfig): past a bound the creation or call is refused to its sender
// with the reason, so a late joiner's replay stays bounded too.
//
// Names and versions from clients are checked as printable UTF-8
// (proto::validText); any client text in a log line is escaped first.
//
// The car market (RoomServerMarket.cpp): sales between players of a room
// are refereed by a MarketArbiter over the players' reconnection identities
// (MarketMessages.h). With a journal file the identities and the decided
// trades survive a restart of the server, so a half a client has not
// confirmed yet is sent again when it reconnects to the new process.
//
// Times are seconds since the server started.

#include "platform/net/MarketArbiter.h"
#include "platform/net/MarketMessages.h"
#include "platform/net/Protocol.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetPacket;
struct _ENetPeer;

namespace platform {
class KeyValueStore;
}

namespace roomserver {

namespace proto = platform::proto;

struct ServerConfig {
    std::string bindAddress = "0.0.0.0";
    uint16_t port = 47800;     // 0: any free port
    int maxClients = 2000;     // welcomed players at once; more are refused with "MaxCcuReached"
    double statsInterval = 2.0; // s between lobby statistics pushes
    size_t maxCachedPerRoom = 4096; // creations and buffered calls a room keeps
    // Bytes of cached packets: what one room keeps (and replays to a late joiner), what one
    // player may have cached in its room, and what the whole server keeps.
    size_t maxCacheBytesPerRoom = 2u << 20;
    size_t maxCacheBytesPerSender = 512u << 10;
    size_t maxCacheBytesTotal = 256u << 20;
    std::string marketJournal; // file keeping market identities and unfinished trades; empty: memory only
    // Shortest service round of a lightly loaded server, s: traffic arriving meanwhile waits in
    // the socket and is handled in one round, so each player's messages leave in one datagram
    // and the server wakes once a round rather than once a packet. Adds at most this much to a
    // relay; 0: no pacing. A busy server (busyRoundPackets or more in its last round) batches
    // by itself and is never held back.
    double serviceRound = 0.001;
    int busyRoundPackets = 32;
    // Datagrams one round reads at most before it sends: bounds the wait of the round's first
    // relay while a backlog is worked off.
    size_t maxRoundDatagrams = 8192;
};

struct ServerStats {
    uint64_t received = 0; // messages decoded and applied
    uint64_t relayed = 0;  // messages sent on to players (one per addressee)
    uint64_t dropped = 0;  // messages refused
    uint64_t streamsReceived = 0; // stream messages accepted for relaying
    uint64_t streamsRelayed = 0;  // of them, sent on (one per addressee)
    uint64_t rounds = 0;          // service rounds
    uint64_t datagramsIn = 0, datagramsOut = 0; // what the socket received and sent
};

class RoomServer {
public:
    explicit RoomServer(ServerConfig config);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the socket; false (logged) when it cannot.
    bool start();
    uint16_t port() const { return m_port; }
    // Waits up to timeoutMs for traffic, then handles everything that arrived.
    void serviceOnce(uint32_t timeoutMs);
    const ServerStats& stats() const { return m_stats; }
    double now() const;

private:
    struct Room;
    struct Session {
        _ENetPeer* peer = nullptr;
        uint32_t id = 0;
        bool welcomed = false;
        double connectedAt = 0.0; // s
        std::string appVersion;
        std::string nickname;
        bool inLobby = false;
        Room* room = nullptr;
        int actor = 0;
        int party = 0; // market identity, 0 until identified
    };
    struct CacheEntry {
        int viewId = 0;
        int sender = 0;
        bool creation = false;
        std::string method;
        std::vector<uint8_t> packet; // as sent to players
    };
    struct Room {
        std::string appVersion;
        std::string name;
        proto::RoomOptions options;
        std::set<std::string> ownerOnly;
        std::set<std::string> removableByAnyone;
        int nextActor = 1;
        std::map<int, Session*> players;
        std::list<CacheEntry> cache;
        size_t cacheBytes = 0;                           // packets of the cache
        std::unordered_map<int, size_t> cacheBytesBySender; // actor -> bytes of its entries
        std::unordered_map<int, int> viewOwner; // created views -> owner actor
    };
    using RoomKey = std::pair<std::string, std::string>; // application version, name

    void onConnect(_ENetPeer* peer);
    void onDisconnect(_ENetPeer* peer);
    // May keep the packet to relay it; the caller frees it only when nobody holds it.
    void onReceive(Session& session, uint8_t channel, _ENetPacket* packet);
    void drop(const Session& session, proto::MsgType type, const std::string& reason);
    void dropRaw(const Session& session, const std::string& reason);

    void handleHello(Session& s, const proto::Hello& hello);
    void handleJoinLobby(Session& s);
    void handleLeaveLobby(Session& s);
    void handleRoomRequest(Session& s, proto::MsgType type, proto::RoomRequest& request);
    void handleLeaveRoom(Session& s);
    void handleNickname(Session& s, const proto::PlayerEntry& entry);
    void handleInstantiate(Session& s, proto::Instantiate& message);
    void handleDestroy(Session& s, proto::Destroy& message);
    void handleRpc(Session& s, proto::Rpc& message);
    void handleRemoveRpcs(Session& s, const proto::RemoveRpcs& message);
    // Both relay the received packet itself with the sender stamped into it.
    void handleStream(Session& s, _ENetPacket* packet);
    void handleVoice(Session& s, _ENetPacket* packet);

    // ---- market (RoomServerMarket.cpp) ----
    struct ListingInfo {
        int viewId = 0;
        std::string listing;
    };
    struct TradeInfo {
        std::string listing;
        std::string buyerName, sellerName;
    };
    // False (logged) when the message is not the market's; else handled.
    bool handleMarket(Session& s, proto::MsgType type, const uint8_t* data, size_t size);
    void marketIdentify(Session& s, const proto::MarketIdentify& m);
    void marketList(Session& s, const proto::MarketList& m);
    void marketClose(Session& s, const proto::MarketClose& m);
    void marketBuy(Session& s, const proto::MarketBuy& m);
    void marketConfirm(Session& s, uint64_t trade);
    void marketAbort(Session& s, uint64_t trade);
    void marketRefuse(Session& s, proto::MsgType operation, const std::string& car, platform::MarketResult result);
    void sendDueHalves(Session& s);
    void sendHalf(Session& s, const platform::MarketTrade& trade, bool buyer);
    void sendListingsTo(Session& s, Room& room);
    // The party leaves its room (or the server): its free listings close for the room.
    void marketLeave(Session& s, Room& room);
    void marketViewGone(Room& room, int viewId);
    void closeListing(Room& room, int sellerActor, int party, const std::string& car, const std::string& reason,
                      const std::string& buyerName = "", int buyerId = 0);
    bool openJournal();
    void journalTrade(const platform::MarketTrade& trade);
    void journalForget(uint64_t trade);
    void journalFlush();

    Room* createRoom(const Session& s, const proto::RoomRequest& request);
    bool canJoin(const Room& room, std::string& why, proto::RoomError& code) const;
    void enterRoom(Session& s, Room& room, bool created);
    void leaveRoom(Session& s);
    void destroyView(Room& room, int viewId, int sender);
    void fail(Session& s, proto::MsgType operation, proto::RoomError code, const std::string& message);

    void addToLobby(Session& s);
    void removeFromLobby(Session& s);
    void announceRoom(const Room& room, bool removed);
    proto::RoomEntry entryOf(const Room& room, bool removed) const;
    proto::LobbyStats statsFor(const std::string& appVersion) const;
    void pushLobbyStats();
    void dropSilentConnections();

    template <class M>
    void sendTo(Session& s, proto::MsgType type, const M& message, uint8_t channel = proto::kReliable,
                bool reliable = true);
    void sendBytes(Session& s, const std::vector<uint8_t>& bytes, uint8_t channel, bool reliable);
    // One packet to every player of the room but `except` (0: nobody excepted).
    void broadcast(Room& room, const std::vector<uint8_t>& bytes, uint8_t channel, bool reliable, int except = 0);
    // A received packet, stamped with its sender's actor, to the sender's room but the sender,
    // unreliably: no copy is made. Held until the round has read the socket dry.
    void relay(Room& room, _ENetPacket* packet, proto::MsgType type, const Session& sender, uint8_t channel);
    void sendHeldRelays();
    // True when the entry fits every cache bound; else refused to the sender with the reason.
    bool cacheHasRoom(Session& s, const Room& room, proto::MsgType type, size_t bytes);
    void addToCache(Room& room, CacheEntry entry);
    template <class Pred>
    void removeFromCache(Room& room, Pred pred);

    ServerConfig m_config;
    _ENetHost* m_host = nullptr;
    uint16_t m_port = 0;
    std::chrono::steady_clock::time_point m_start;
    double m_nextStats = 0.0;
    double m_roundStart = -1.0; // s, when the last service round began
    int m_roundPackets = 0;     // packets received in the last round
    uint32_t m_nextSessionId = 1;
    int m_welcomedCount = 0;
    std::unordered_map<uint32_t, std::unique_ptr<Session>> m_sessions;
    std::map<RoomKey, std::unique_ptr<Room>> m_rooms;
    std::map<std::string, std::set<Session*>> m_lobbies; // application version -> players in its lobby
    std::map<std::string, int> m_playersByVersion;
    std::map<std::string, int> m_roomsByVersion;
    ServerStats m_stats;
    size_t m_cacheBytes = 0; // cached packets of every room
    struct HeldRelay {
        _ENetPeer* peer = nullptr; // nullptr: dropped (its sender or addressee left meanwhile)
        _ENetPacket* packet = nullptr;
        uint32_t from = 0, to = 0; // session ids
        uint8_t channel = 0;
    };
    std::vector<HeldRelay> m_heldRelays;  // this round's relays, in order
    std::vector<_ENetPacket*> m_heldPackets; // one hold each on their packets

    platform::MarketArbiter m_market;
    std::map<std::string, int> m_parties;     // identity token -> party
    std::map<int, Session*> m_partySessions;  // connected parties
    int m_nextParty = 1;
    std::map<std::pair<int, std::string>, ListingInfo> m_listingInfo; // (party, car)
    std::map<uint64_t, TradeInfo> m_tradeInfo;
    std::unique_ptr<platform::KeyValueStore> m_journal;
};

} // namespace roomserver
