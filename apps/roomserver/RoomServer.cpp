/*
 * Runs a server of rooms over ENet, in which players of the same application version list rooms,
 * join them and exchange creations, calls, streams and voice. After a successful start(), the
 * caller repeats serviceOnce(), which turns transport events into onConnect, onReceive and
 * onDisconnect, sends what the round gathered and flushes the host. A connection becomes a Session
 * owned by m_sessions, must say hello before anything else is accepted, and is then either in its
 * version's lobby, in one room or in neither. Lobbies, rooms, ENet peers and held relays refer to
 * sessions by raw pointer or id, so onDisconnect has to undo those links before the session is
 * freed. Each room keeps a cache of creations and buffered calls, replayed to late joiners and
 * counted against byte limits for the sender, the room and the whole server.
 */
#include "RoomServer.h"

#include "platform/base/Log.h"
#include "platform/net/detail/Enet.h"
#include "platform/store/KeyValueStore.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

namespace roomserver {

namespace Log = platform::Log;
using proto::MsgType;
using proto::RoomError;

namespace {
constexpr int kSparePeers = 16;          // connections beyond the maximum, so a refusal can be delivered
constexpr int kEnetMaxPeers = 4095;      // ENet's own peer limit
constexpr float kMinQuatLength2 = 0.25f; // a creation's rotation must be near unit length (squared)
constexpr double kHelloTimeout = 5.0;    // s a connection may stay without a hello before it is closed
constexpr uint32_t kEnetDatagramsPerCall = 256; // what one enet_host_service call reads at most
constexpr size_t kMaxCallsPerRound = 64;        // bounds a round of connections coming and going

// Actor 0 stands for a session outside any room and is left out: id 7 with actor 2 gives "peer 7
// (actor 2)", with actor 0 just "peer 7".
std::string peerText(uint32_t id, int actor) {
    std::string s = "peer " + std::to_string(id);
    if (actor) s += " (actor " + std::to_string(actor) + ")";
    return s;
}

bool validName(const std::string& name) { return proto::validText(name, proto::kMaxNameLength); }
} // namespace

RoomServer::RoomServer(ServerConfig config) : m_config(std::move(config)), m_start(std::chrono::steady_clock::now()) {}

RoomServer::~RoomServer() {
    // The peers live inside the host, so they are told before it is destroyed. The "now" form of
    // disconnect sends its notice at once and raises no event, which suits a server that will not
    // be serviced again.
    if (m_host) {
        for (auto& [id, session] : m_sessions)
            if (session->peer) enet_peer_disconnect_now(session->peer, proto::kDisconnectServerClosing);
        enet_host_destroy(m_host);
    }
}

// Seconds since construction on the steady clock, so a change of the system time neither stalls
// nor hurries the timeouts. Clients receive this same time in Welcome and TimeReply.
double RoomServer::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

// Has to succeed before serviceOnce does any work, since that returns at once without a host. The
// journal is opened before the socket, so a server that cannot open it never starts listening.
bool RoomServer::start() {
    if (!platform::netdetail::ensureEnet() || !openJournal()) return false;
    ENetAddress address{};
    if (!platform::netdetail::resolve(m_config.bindAddress, m_config.port, address)) return false;
    // With maxClients 100 this asks for 116 peers. From 4079 clients up the sum reaches ENet's
    // limit of 4095, and beyond that the spare places shrink. The lower bound keeps a zero or
    // negative setting from reaching ENet.
    const int peers = std::clamp(m_config.maxClients + kSparePeers, 1, kEnetMaxPeers);
    // The two zeros leave incoming and outgoing bandwidth unlimited.
    m_host = enet_host_create(&address, static_cast<size_t>(peers), proto::kChannelCount, 0, 0);
    if (!m_host) {
        Log::error("[roomserver] Cannot listen on " + platform::netdetail::describe(address));
        return false;
    }
    platform::netdetail::enlargeSocketBuffers(m_host);
    // The port is read back from the socket because a configured port 0 lets the system pick one;
    // m_port then holds the port really in use.
    ENetAddress bound{};
    enet_socket_get_address(m_host->socket, &bound);
    m_port = bound.port;
    m_nextStats = now() + m_config.statsInterval;
    return true;
}

// One round: wait for the round's start, read and handle what arrived, queue the held relays, do
// the periodic work, flush. The timeout applies to the first ENet call alone.
void RoomServer::serviceOnce(uint32_t timeoutMs) {
    if (!m_host) return;
    // Spaces the starts of rounds at least serviceRound seconds apart, so that more messages share
    // a datagram. With a round of 0.010 s that started at 5.000, a call at 5.004 sleeps 6 ms.
    // m_roundPackets still holds the previous round's count here, so the test must come before the
    // reset below; a busy previous round skips the sleep.
    if (m_config.serviceRound > 0.0 && m_roundPackets < m_config.busyRoundPackets) {
        const double early = m_roundStart + m_config.serviceRound - now();
        if (early > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(early));
    }
    m_roundStart = now();
    m_roundPackets = 0;
    // ENet reads at most kEnetDatagramsPerCall datagrams a call and sends whatever its peers
    // have queued each time it is called. A round reads the socket dry (within a bound) and
    // holds its relays until then, so a server that fell behind sends each player the
    // messages of the whole backlog in one datagram and catches up.
    uint32_t wait = timeoutMs;
    // Datagrams read in this round, summed over the calls and compared with maxRoundDatagrams, so
    // a constant flood cannot keep the round from reaching its sends.
    size_t read = 0;
    for (size_t call = 0; call < kMaxCallsPerRound; ++call) {
        // ENet's counter runs on through the round, so the datagrams of one call are the
        // difference before and after it.
        const uint32_t before = m_host->totalReceivedPackets;
        ENetEvent event;
        int result = enet_host_service(m_host, &event, wait);
        // A connection coming or going ends ENet's read at once, whatever the socket still holds.
        const bool cutShort =
            result > 0 && (event.type == ENET_EVENT_TYPE_CONNECT || event.type == ENET_EVENT_TYPE_DISCONNECT);
        // enet_host_service hands out one event; enet_host_check_events then yields the others
        // already queued without touching the socket. Emptying the queue here keeps events from
        // waiting for a later round.
        while (result > 0) {
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: onConnect(event.peer); break;
            case ENET_EVENT_TYPE_DISCONNECT: onDisconnect(event.peer); break;
            case ENET_EVENT_TYPE_RECEIVE:
                ++m_roundPackets;
                // The data pointer is set in onConnect and cleared in onDisconnect. A packet from
                // a peer without a session is not handled and is destroyed just below.
                if (auto* session = static_cast<Session*>(event.peer->data))
                    onReceive(*session, event.channelID, event.packet);
                if (event.packet->referenceCount == 0) enet_packet_destroy(event.packet); // else held or relayed
                break;
            case ENET_EVENT_TYPE_NONE: break;
            }
            result = enet_host_check_events(m_host, &event);
        }
        const uint32_t got = m_host->totalReceivedPackets - before;
        read += got;
        // Fewer than 256 datagrams means the socket ran dry, unless a connect or disconnect ended
        // the read early. So 256 read leads to another call, 40 ends the round, and 40 together
        // with a connect leads to another call.
        if ((got < kEnetDatagramsPerCall && !cutShort) || read >= m_config.maxRoundDatagrams) break;
        // Later calls must not block: relays already held would wait along with them.
        wait = 0;
    }
    // Comes before the flush below, which puts the queued relays on the wire in this round instead
    // of the next.
    sendHeldRelays();
    if (now() >= m_nextStats) {
        // Counted from the present time, not from the missed deadline, so a server that stalled
        // for several intervals sends one update and not a burst.
        m_nextStats = now() + m_config.statsInterval;
        pushLobbyStats();
        dropSilentConnections();
    }
    enet_host_flush(m_host);
    ++m_stats.rounds;
    m_stats.datagramsIn += m_host->totalReceivedPackets;
    m_stats.datagramsOut += m_host->totalSentPackets;
    m_host->totalReceivedPackets = m_host->totalSentPackets = 0; // ENet's 32-bit counters
}

// ---- connections -------------------------------------------------------------------

void RoomServer::onConnect(ENetPeer* peer) {
    platform::netdetail::keepUnreliablePackets(peer);
    auto session = std::make_unique<Session>();
    session->peer = peer;
    // The id outlives the peer pointer as an identity: ENet reuses peer slots, while held relays
    // and log lines name the session by this number.
    session->id = m_nextSessionId++;
    session->connectedAt = now();
    // Taken before the move below, which empties the local pointer. The map holds the session
    // through a unique_ptr, so its address stays valid while other sessions come and go.
    peer->data = session.get();
    m_sessions[session->id] = std::move(session);
}

// Connections that never said hello would hold their transport slots forever.
void RoomServer::dropSilentConnections() {
    const double t = now();
    for (auto& [id, session] : m_sessions) {
        // Runs once per stats interval, so with an interval of 5 s a silent connection is closed
        // between about 5 and 10 s after it was made.
        if (session->welcomed || t - session->connectedAt < kHelloTimeout || !session->peer) continue;
        Log::info("[roomserver] Closing " + peerText(session->id, 0) + ": no hello");
        // This only starts the disconnect. The session is removed later by onDisconnect when ENet
        // reports the event, so the map being walked here does not change.
        enet_peer_disconnect(session->peer, proto::kDisconnectRefused);
        session->connectedAt = t; // asked once per timeout
    }
}

// Undoes the session's links in order. leaveRoom needs its room and actor and the lobby set holds
// its raw pointer, so both come first; erasing the map entry frees the session and has to be last.
void RoomServer::onDisconnect(ENetPeer* peer) {
    auto* session = static_cast<Session*>(peer->data);
    if (!session) return;
    leaveRoom(*session);
    removeFromLobby(*session);
    if (session->party) {
        auto bound = m_partySessions.find(session->party);
        // Erased only while the entry still points at this session; if the party is bound to
        // another session by now, that binding survives.
        if (bound != m_partySessions.end() && bound->second == session) m_partySessions.erase(bound);
    }
    if (session->welcomed) {
        // Mirrors the two increments in handleHello, which is why it applies to welcomed sessions
        // alone; a refused or silent connection was never counted.
        --m_welcomedCount;
        --m_playersByVersion[session->appVersion];
    }
    peer->data = nullptr;
    m_sessions.erase(session->id);
}

void RoomServer::dropRaw(const Session& s, const std::string& reason) {
    ++m_stats.dropped;
    // The reason quotes what the client sent: escaped, so it cannot write a line of its own.
    Log::warning("[roomserver] Dropped a message from " + peerText(s.id, s.actor) + ": " + proto::printable(reason));
}

// Logs and counts the message without answering the client. Where the client should learn of the
// refusal, fail() sends an OperationFailed.
void RoomServer::drop(const Session& s, MsgType type, const std::string& reason) {
    dropRaw(s, std::string(proto::toString(type)) + " " + reason);
}

// Filters by size, type, channel and hello before any body is decoded, then hands the message to
// its handler. The packet is not freed here: serviceOnce destroys it unless a relay has taken a
// reference.
void RoomServer::onReceive(Session& s, uint8_t channel, ENetPacket* packet) {
    const uint8_t* data = packet->data;
    const size_t size = packet->dataLength;
    // The empty packet has to go first, because the type is read from the first byte.
    if (size == 0 || size > proto::kMaxPacketBytes) return dropRaw(s, "bad size " + std::to_string(size));
    if (!proto::isClientMessage(data[0])) return dropRaw(s, "unknown type " + std::to_string(data[0]));
    const auto type = static_cast<MsgType>(data[0]);
    // Compares by enum order: a client message numbered from MarketIdentify upwards goes to the
    // market handler, so where a new type is placed in the enum decides its path.
    if (type >= MsgType::MarketIdentify) {
        if (channel != proto::kReliable) return drop(s, type, "on channel " + std::to_string(channel));
        if (!s.welcomed) return drop(s, type, "before the hello");
        ++m_stats.received;
        handleMarket(s, type, data, size);
        return;
    }
    // Each kind has its channel: the stream and voice never take the reliable path, nothing else leaves it.
    const uint8_t expected = type == MsgType::Stream ? proto::kStream
                             : type == MsgType::Voice ? proto::kVoice
                                                      : proto::kReliable;
    if (channel != expected) return drop(s, type, "on channel " + std::to_string(channel));
    if (!s.welcomed && type != MsgType::Hello) return drop(s, type, "before the hello");

    auto malformed = [&] { drop(s, type, "malformed"); };
    // Decodes the body into m, or drops the message.
    auto decoded = [&](auto& m) {
        if (proto::decode(data, size, m)) return true;
        malformed();
        return false;
    };
    // Counts messages that passed the channel and hello checks, including those whose body then
    // proves malformed. Market messages are counted in their own branch above.
    ++m_stats.received;
    switch (type) {
    case MsgType::Hello: {
        proto::Hello m;
        if (decoded(m)) handleHello(s, m);
        return;
    }
    case MsgType::TimeRequest: {
        proto::TimeSync m;
        if (!decoded(m)) return;
        // Only the server's time is filled in; the other fields return as the client sent them.
        m.serverTime = now();
        return sendTo(s, MsgType::TimeReply, m);
    }
    case MsgType::JoinLobby:
    case MsgType::LeaveLobby:
    case MsgType::LeaveRoom:
        // These three consist of the type byte alone, so a single extra byte makes them malformed.
        if (size != 1) return malformed();
        if (type == MsgType::JoinLobby) return handleJoinLobby(s);
        if (type == MsgType::LeaveLobby) return handleLeaveLobby(s);
        return handleLeaveRoom(s);
    case MsgType::CreateRoom:
    case MsgType::JoinRoom:
    case MsgType::JoinOrCreateRoom:
    case MsgType::JoinRandomRoom: {
        // The four requests share one body; handleRoomRequest tells them apart by the type.
        proto::RoomRequest m;
        if (decoded(m)) handleRoomRequest(s, type, m);
        return;
    }
    case MsgType::SetNickname: {
        proto::PlayerEntry m;
        if (decoded(m)) handleNickname(s, m);
        return;
    }
    case MsgType::Instantiate: {
        proto::Instantiate m;
        if (decoded(m)) handleInstantiate(s, m);
        return;
    }
    case MsgType::Destroy: {
        proto::Destroy m;
        if (decoded(m)) handleDestroy(s, m);
        return;
    }
    case MsgType::Rpc: {
        proto::Rpc m;
        if (decoded(m)) handleRpc(s, m);
        return;
    }
    case MsgType::RemoveRpcs: {
        proto::RemoveRpcs m;
        if (decoded(m)) handleRemoveRpcs(s, m);
        return;
    }
    case MsgType::Stream: return handleStream(s, packet); // checked as it is read, nothing kept
    case MsgType::Voice: {
        // Decoded just to check the form. The relay then sends on the received packet itself, not
        // this struct.
        proto::Voice m;
        if (decoded(m)) handleVoice(s, packet);
        return;
    }
    default: return malformed();
    }
}

// ---- sending -----------------------------------------------------------------------------

template <class M>
void RoomServer::sendTo(Session& s, MsgType type, const M& message, uint8_t channel, bool reliable) {
    sendBytes(s, proto::encode(type, message), channel, reliable);
}

// Does nothing for an empty buffer or a session without a peer. The relayed count covers any
// message the transport accepted, replies to the client included.
void RoomServer::sendBytes(Session& s, const std::vector<uint8_t>& bytes, uint8_t channel, bool reliable) {
    if (bytes.empty() || !s.peer) return;
    if (platform::netdetail::send(s.peer, channel, bytes.data(), bytes.size(), reliable)) ++m_stats.relayed;
}

void RoomServer::broadcast(Room& room, const std::vector<uint8_t>& bytes, uint8_t channel, bool reliable,
                           int except) {
    if (bytes.empty()) return;
    // One packet serves all recipients: each successful enet_peer_send adds a reference, and ENet
    // frees the packet when the last one is done. The player whose actor equals except is passed
    // over.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    bool sent = false;
    for (auto& [actor, player] : room.players) {
        if (actor == except || !player->peer) continue;
        if (enet_peer_send(player->peer, channel, packet) == 0) {
            sent = true;
            ++m_stats.relayed;
        }
    }
    if (!sent) enet_packet_destroy(packet); // nobody holds a reference
}

// Forwards a client's stream or voice packet to the others in the room without a copy: the
// received buffer is stamped in place and queued. Sending waits until sendHeldRelays at the end of
// the round.
void RoomServer::relay(Room& room, ENetPacket* packet, MsgType type, const Session& sender, uint8_t channel) {
    // The sender's actor comes from the session, so receivers do not depend on what the client
    // claims. A packet that cannot be stamped is not relayed.
    if (!proto::stampSender(packet->data, packet->dataLength, type, sender.actor)) return;
    packet->flags = 0; // unreliable, whichever way the client sent it
    bool held = false;
    for (auto& [actor, player] : room.players) {
        if (actor == sender.actor || !player->peer) continue;
        // Both session ids are kept so that leaveRoom can find and void relays from or to a player
        // who leaves before the round ends.
        m_heldRelays.push_back(HeldRelay{player->peer, packet, sender.id, player->id, channel});
        held = true;
    }
    if (!held) return;
    // Without this reference serviceOnce would see a count of 0 after onReceive and free the
    // packet while the held relays still point at it. With three recipients the count is 1 while
    // held, 4 once all are queued and 3 after the release.
    ++packet->referenceCount; // the round's own hold, released once the relays are queued
    m_heldPackets.push_back(packet);
}

void RoomServer::sendHeldRelays() {
    for (const HeldRelay& held : m_heldRelays) {
        // A null peer marks a relay that leaveRoom has voided.
        if (!held.peer || enet_peer_send(held.peer, held.channel, held.packet) != 0) continue;
        ++m_stats.relayed;
        if (held.channel == proto::kStream) ++m_stats.streamsRelayed;
    }
    m_heldRelays.clear();
    // Released only after the loop above has queued the relays; earlier, a packet could be freed
    // before it was sent.
    for (ENetPacket* packet : m_heldPackets)
        if (--packet->referenceCount == 0) enet_packet_destroy(packet); // nobody could take it
    m_heldPackets.clear();
}

// ---- hello, lobby ----------------------------------------------------------------------------

void RoomServer::handleHello(Session& s, const proto::Hello& hello) {
    // A second hello would count the player twice, while onDisconnect takes it off once.
    if (s.welcomed) return drop(s, MsgType::Hello, "repeated");
    proto::Refused refused;
    // The protocol is tested first, so a client with the wrong one hears of the mismatch even when
    // the server is full.
    if (hello.protocol != proto::kProtocolVersion) {
        refused.code = proto::RefuseCode::ProtocolMismatch;
        refused.message = "Protocol " + std::to_string(hello.protocol) + " is not served (server speaks " +
                          std::to_string(proto::kProtocolVersion) + ")";
    } else if (m_welcomedCount >= m_config.maxClients) {
        // The peers reserved beyond maxClients in start() are what lets a surplus client connect
        // and receive this answer.
        refused.code = proto::RefuseCode::ServiceFull;
        refused.message = "MaxCcuReached: the service holds its maximum of " + std::to_string(m_config.maxClients) +
                          " players";
    } else if (!proto::validText(hello.appVersion, proto::kMaxAppVersionLength)) {
        refused.code = proto::RefuseCode::BadHello;
        refused.message = "An application version of printable UTF-8 is required";
    } else {
        s.welcomed = true;
        // The version is the key for the player's lobby, rooms and counters. onDisconnect lowers
        // the count under the same string, so it must not change after this.
        s.appVersion = hello.appVersion;
        // A bad nickname does not refuse the client here, it is replaced; handleNickname, in
        // contrast, drops a bad one and keeps the old.
        s.nickname = validName(hello.nickname) ? hello.nickname : "Player";
        ++m_welcomedCount;
        ++m_playersByVersion[s.appVersion];
        sendTo(s, MsgType::Welcome, proto::Welcome{now()});
        return;
    }
    Log::info("[roomserver] Refused " + peerText(s.id, 0) + ": " + proto::printable(refused.message));
    sendTo(s, MsgType::Refused, refused);
    // The "later" form lets the queued Refused message go out first; a plain disconnect would
    // throw away the peer's queue and the client would not learn the reason.
    enet_peer_disconnect_later(s.peer, proto::kDisconnectRefused);
}

void RoomServer::addToLobby(Session& s) {
    s.inLobby = true;
    m_lobbies[s.appVersion].insert(&s);
}

void RoomServer::removeFromLobby(Session& s) {
    // Does nothing for a session outside the lobby, so onDisconnect and enterRoom can call it
    // without a check.
    if (!s.inLobby) return;
    s.inLobby = false;
    auto it = m_lobbies.find(s.appVersion);
    if (it != m_lobbies.end()) it->second.erase(&s);
}

void RoomServer::handleJoinLobby(Session& s) {
    if (s.room) return drop(s, MsgType::JoinLobby, "while in a room");
    if (s.inLobby) return drop(s, MsgType::JoinLobby, "already in the lobby");
    // Joined before the list is built, and answered in the order LobbyJoined, room pages,
    // statistics, all on the reliable channel.
    addToLobby(s);
    sendTo(s, MsgType::LobbyJoined, proto::Empty{});
    // Pages that each fit a packet: every visible room reaches the client.
    std::vector<proto::RoomEntry> rooms;
    for (const auto& [key, room] : m_rooms)
        if (key.first == s.appVersion && room->options.visible) rooms.push_back(entryOf(*room, false));
    for (const std::vector<uint8_t>& page : proto::encodeRoomListPages(rooms)) sendBytes(s, page, proto::kReliable, true);
    sendTo(s, MsgType::LobbyStats, statsFor(s.appVersion));
}

void RoomServer::handleLeaveLobby(Session& s) {
    if (!s.inLobby) return drop(s, MsgType::LeaveLobby, "not in the lobby");
    removeFromLobby(s);
    sendTo(s, MsgType::LobbyLeft, proto::Empty{});
}

proto::RoomEntry RoomServer::entryOf(const Room& room, bool removed) const {
    proto::RoomEntry e;
    e.name = room.name;
    e.playerCount = static_cast<int32_t>(room.players.size());
    e.maxPlayers = room.options.maxPlayers;
    e.open = room.options.open;
    e.visible = room.options.visible;
    e.removed = removed;
    return e;
}

// Tells the lobby of the room's version about this one room, as a change to the list sent on
// joining. For a removal it must run while the room still exists, since name and options are read
// from it.
void RoomServer::announceRoom(const Room& room, bool removed) {
    if (!room.options.visible) return;
    auto lobby = m_lobbies.find(room.appVersion);
    if (lobby == m_lobbies.end() || lobby->second.empty()) return;
    proto::RoomList delta;
    delta.rooms.push_back(entryOf(room, removed));
    // Encoded once and sent to each member, since the bytes are the same for all of them.
    const std::vector<uint8_t> bytes = proto::encode(MsgType::RoomList, delta);
    for (Session* member : lobby->second) sendBytes(*member, bytes, proto::kReliable, true);
}

proto::LobbyStats RoomServer::statsFor(const std::string& appVersion) const {
    proto::LobbyStats stats;
    // Looked up with find, so asking about a version without an entry gives zeros and adds nothing
    // to the maps.
    auto p = m_playersByVersion.find(appVersion);
    auto r = m_roomsByVersion.find(appVersion);
    stats.playersOnline = p == m_playersByVersion.end() ? 0 : p->second;
    stats.rooms = r == m_roomsByVersion.end() ? 0 : r->second;
    return stats;
}

// Player counts change with each hello and disconnect, but members hear of it here, once per stats
// interval, plus once when they join the lobby.
void RoomServer::pushLobbyStats() {
    for (auto& [version, members] : m_lobbies) {
        if (members.empty()) continue;
        const std::vector<uint8_t> bytes = proto::encode(MsgType::LobbyStats, statsFor(version));
        for (Session* member : members) sendBytes(*member, bytes, proto::kReliable, true);
    }
}

// ---- rooms -------------------------------------------------------------------------------------

void RoomServer::fail(Session& s, MsgType operation, RoomError code, const std::string& message) {
    // Answers the client that its operation failed, naming the operation so it can match the reply
    // to its request. Nothing is logged here; callers that want a log line also call drop().
    proto::OperationFailed failed;
    failed.operation = operation;
    failed.code = code;
    failed.message = message.substr(0, proto::kMaxMessageLength);
    sendTo(s, MsgType::OperationFailed, failed);
}

// Fills why and code only when it returns false; on success they keep their old values.
bool RoomServer::canJoin(const Room& room, std::string& why, RoomError& code) const {
    if (!room.options.open) {
        code = RoomError::Closed;
        why = "Room '" + room.name + "' is closed";
        return false;
    }
    if (static_cast<int>(room.players.size()) >= room.options.maxPlayers) {
        code = RoomError::Full;
        why = "Room '" + room.name + "' is full";
        return false;
    }
    // Numbers are not given back when a player leaves, so a long-lived room can run out of them
    // even when nearly empty. Reusing one would let a newcomer take the identity, and the view
    // ids, of someone who left.
    if (room.nextActor > proto::kMaxActor) {
        code = RoomError::Full;
        why = "Room '" + room.name + "' has used every actor number";
        return false;
    }
    return true;
}

// The caller must have checked that the version has no room of this name: the assignment below
// would otherwise free a room whose players still point at it.
RoomServer::Room* RoomServer::createRoom(const Session& s, const proto::RoomRequest& request) {
    auto room = std::make_unique<Room>();
    room->appVersion = s.appVersion;
    room->name = request.name;
    room->options = request.options;
    room->ownerOnly.insert(request.options.ownerOnlyMethods.begin(), request.options.ownerOnlyMethods.end());
    room->removableByAnyone.insert(request.options.removableByAnyone.begin(),
                                   request.options.removableByAnyone.end());
    // Taken before the move. The unique_ptr keeps the room at this address, so Session::room stays
    // valid while the map changes.
    Room* raw = room.get();
    m_rooms[{s.appVersion, request.name}] = std::move(room);
    ++m_roomsByVersion[s.appVersion];
    return raw;
}

void RoomServer::handleRoomRequest(Session& s, MsgType type, proto::RoomRequest& request) {
    // A player must leave the present room first; nothing here moves it from one to another.
    if (s.room) return fail(s, type, RoomError::NotAllowed, "Already in room '" + s.room->name + "'");
    // A random join picks from what exists, so it needs no name.
    if (type != MsgType::JoinRandomRoom && !validName(request.name))
        return fail(s, type, RoomError::InvalidRequest, "A room name has 1 to 32 printable bytes");

    // The key includes the version, so two versions can each have a room of the same name without
    // meeting.
    auto found = m_rooms.find({s.appVersion, request.name});
    Room* room = found == m_rooms.end() ? nullptr : found->second.get();
    std::string why;
    RoomError code = RoomError::InvalidRequest;
    switch (type) {
    case MsgType::CreateRoom:
        if (room) return fail(s, type, RoomError::AlreadyExists, "Room '" + request.name + "' already exists");
        return enterRoom(s, *createRoom(s, request), true);
    case MsgType::JoinRoom:
        if (!room) return fail(s, type, RoomError::NotFound, "Room '" + request.name + "' does not exist");
        if (!canJoin(*room, why, code)) return fail(s, type, code, why);
        return enterRoom(s, *room, false);
    case MsgType::JoinOrCreateRoom:
        // Requests are handled one after another, so of two players asking for the same new room
        // the first creates it and the second finds it and joins.
        if (!room) return enterRoom(s, *createRoom(s, request), true);
        if (!canJoin(*room, why, code)) return fail(s, type, code, why);
        return enterRoom(s, *room, false);
    case MsgType::JoinRandomRoom: {
        // Gathers the rooms this player could enter and picks one with equal chance. Hidden rooms
        // are skipped here, though JoinRoom can enter one by name. The reasons canJoin gives for
        // unsuitable rooms are not used.
        std::vector<Room*> candidates;
        for (auto& [key, r] : m_rooms)
            if (key.first == s.appVersion && r->options.visible && canJoin(*r, why, code)) candidates.push_back(r.get());
        if (candidates.empty()) return fail(s, type, RoomError::NoMatch, "No open room to join");
        static std::mt19937 random{std::random_device{}()};
        return enterRoom(s, *candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random)], false);
    }
    default: return;
    }
}

// Expects a session without a room and a room that is new or passed canJoin. The joiner gets
// RoomJoined and the replay before the others hear of it.
void RoomServer::enterRoom(Session& s, Room& room, bool created) {
    // Done before announceRoom below, so the joiner does not receive the lobby's update about its
    // own room.
    removeFromLobby(s); // a player in a room is no longer in the lobby
    s.room = &room;
    s.actor = room.nextActor++;
    room.players[s.actor] = &s;

    proto::RoomJoined joined;
    joined.name = room.name;
    joined.created = created;
    joined.localActor = s.actor;
    joined.maxPlayers = room.options.maxPlayers;
    joined.open = room.options.open;
    joined.visible = room.options.visible;
    // The joiner is already in the player list, so it finds itself here along with the others.
    for (const auto& [actor, player] : room.players) joined.players.push_back(proto::PlayerEntry{actor, player->nickname});
    sendTo(s, MsgType::RoomJoined, joined);
    // The late joiner's replay: the live creations, then the buffered calls, each in send order,
    // so every call finds its view.
    for (const CacheEntry& entry : room.cache)
        if (entry.creation) sendBytes(s, entry.packet, proto::kReliable, true);
    // The second pass is needed because a cached call may stand before the creation it follows on
    // another view; sending all creations first leaves no replayed call without its target.
    for (const CacheEntry& entry : room.cache)
        if (!entry.creation) sendBytes(s, entry.packet, proto::kReliable, true);
    sendListingsTo(s, room);

    // The joiner is passed over, as RoomJoined has already told it its own actor number.
    broadcast(room, proto::encode(MsgType::PlayerEntered, proto::PlayerEntry{s.actor, s.nickname}), proto::kReliable,
              true, s.actor);
    announceRoom(room, false);
}

// Forgets the view and tells the room. The market is told first, while viewOwner still has the
// entry. Buffered calls on the view go with its creation, whoever sent them, so a late joiner gets
// no call for a view that is gone.
void RoomServer::destroyView(Room& room, int viewId, int sender) {
    marketViewGone(room, viewId);
    room.viewOwner.erase(viewId);
    removeFromCache(room, [&](const CacheEntry& e) { return e.viewId == viewId; });
    broadcast(room, proto::encode(MsgType::Destroyed, proto::Destroy{viewId, sender}), proto::kReliable, true);
}

// Takes the player out, then cleans up what it left behind. Used for a requested leave and a lost
// connection alike, and harmless for a session without a room.
void RoomServer::leaveRoom(Session& s) {
    Room* room = s.room;
    if (!room) return;
    const int actor = s.actor;
    // Runs while the session still has its room and actor, which are cleared below.
    marketLeave(s, *room);
    // Held relays from the leaving player would reach the others after its views are destroyed
    // (and after it left), those to it after it left the room (its peer may even be reused by a
    // new connection): both are dropped.
    for (HeldRelay& held : m_heldRelays)
        if (held.from == s.id || held.to == s.id) held.peer = nullptr;
    // Removed before the broadcasts below, so they reach the players who remain and not the one
    // leaving.
    room->players.erase(actor);
    s.room = nullptr;
    s.actor = 0;

    // The ids are copied first, because destroyView erases from viewOwner and would disturb a loop
    // running over it.
    std::vector<int> owned;
    for (const auto& [viewId, owner] : room->viewOwner)
        if (owner == actor) owned.push_back(viewId);
    std::sort(owned.begin(), owned.end());
    for (int viewId : owned) destroyView(*room, viewId, actor);
    // destroyView has removed what concerned the player's own views; this takes the calls it
    // buffered on scene views and on views of others.
    removeFromCache(*room, [&](const CacheEntry& e) { return e.sender == actor; });
    broadcast(*room, proto::encode(MsgType::PlayerLeft, proto::PlayerEntry{actor, ""}), proto::kReliable, true);

    if (room->players.empty()) {
        // Emptying the cache through removeFromCache, instead of just freeing the room, keeps the
        // server-wide m_cacheBytes correct; otherwise the bytes would stay counted after the room
        // is gone.
        removeFromCache(*room, [](const CacheEntry&) { return true; });
        // Announced before the erase below, which frees the room and leaves the pointer invalid.
        announceRoom(*room, true);
        --m_roomsByVersion[room->appVersion];
        m_rooms.erase({room->appVersion, room->name});
    } else {
        announceRoom(*room, false);
    }
}

void RoomServer::handleLeaveRoom(Session& s) {
    if (!s.room) return drop(s, MsgType::LeaveRoom, "not in a room");
    // The player is then in neither room nor lobby and has to send JoinLobby to see the room list
    // again.
    leaveRoom(s);
    sendTo(s, MsgType::RoomLeft, proto::Empty{});
}

void RoomServer::handleNickname(Session& s, const proto::PlayerEntry& entry) {
    if (!validName(entry.nickname)) return drop(s, MsgType::SetNickname, "bad nickname");
    // Only the nickname is taken from the message; the actor sent to the room comes from the
    // session.
    s.nickname = entry.nickname;
    if (s.room)
        broadcast(*s.room, proto::encode(MsgType::PlayerNickname, proto::PlayerEntry{s.actor, s.nickname}),
                  proto::kReliable, true);
}

// ---- views, calls, stream --------------------------------------------------------------------------

bool RoomServer::cacheHasRoom(Session& s, const Room& room, MsgType type, size_t bytes) {
    // Tests the entry limit and three byte limits before anything is kept. A sum equal to a byte
    // limit still fits: with 1000 bytes per sender and 900 in use, 100 more are accepted and 101
    // refused. Callers ask before they broadcast, so a refused creation or call reaches nobody.
    auto mine = room.cacheBytesBySender.find(s.actor);
    const size_t senderBytes = mine == room.cacheBytesBySender.end() ? 0 : mine->second;
    std::string why;
    if (room.cache.size() >= m_config.maxCachedPerRoom)
        why = "the room keeps at most " + std::to_string(m_config.maxCachedPerRoom) + " creations and buffered calls";
    else if (room.cacheBytes + bytes > m_config.maxCacheBytesPerRoom)
        why = "the room keeps at most " + std::to_string(m_config.maxCacheBytesPerRoom) + " bytes of them";
    else if (senderBytes + bytes > m_config.maxCacheBytesPerSender)
        why = "a player keeps at most " + std::to_string(m_config.maxCacheBytesPerSender) + " bytes of them";
    else if (m_cacheBytes + bytes > m_config.maxCacheBytesTotal)
        why = "the server's cache is full";
    else
        return true;
    // The refusal is both logged and reported to the client, which would otherwise take its
    // creation or call as delivered.
    drop(s, type, "refused: " + why);
    fail(s, type, RoomError::Full, "Not kept: " + why);
    return false;
}

void RoomServer::addToCache(Room& room, CacheEntry entry) {
    // The size is read before the entry is moved away. The same bytes go to the room's, the
    // sender's and the server's totals, and removeFromCache takes them off all three, so cache
    // entries should pass through these two methods.
    const size_t bytes = entry.packet.size();
    room.cacheBytes += bytes;
    room.cacheBytesBySender[entry.sender] += bytes;
    m_cacheBytes += bytes;
    room.cache.push_back(std::move(entry));
}

template <class Pred>
void RoomServer::removeFromCache(Room& room, Pred pred) {
    // Walks the cache in order and keeps the order of what stays, on which the replay in enterRoom
    // relies.
    for (auto it = room.cache.begin(); it != room.cache.end();) {
        if (!pred(*it)) {
            ++it;
            continue;
        }
        const size_t bytes = it->packet.size();
        room.cacheBytes -= bytes;
        m_cacheBytes -= bytes;
        auto sender = room.cacheBytesBySender.find(it->sender);
        // The subtraction happens inside the condition. At zero the sender's entry is erased, so
        // players who left do not pile up in the map.
        if (sender != room.cacheBytesBySender.end() && (sender->second -= bytes) == 0)
            room.cacheBytesBySender.erase(sender);
        it = room.cache.erase(it);
    }
}

void RoomServer::handleInstantiate(Session& s, proto::Instantiate& m) {
    Room* room = s.room;
    if (!room) return drop(s, MsgType::Instantiate, "not in a room");
    // The id itself names its maker. If kViewsPerActor were 1000, actor 3 could make 3001 to 3999:
    // 3000 fails on the remainder, 4001 belongs to actor 4, and ids below 1000 are scene views.
    if (m.viewId / proto::kViewsPerActor != s.actor || m.viewId % proto::kViewsPerActor == 0)
        return drop(s, MsgType::Instantiate, "view " + std::to_string(m.viewId) + " is not this player's to make");
    if (room->viewOwner.count(m.viewId)) return drop(s, MsgType::Instantiate, "view " + std::to_string(m.viewId) + " exists");
    if (m.templateName.empty()) return drop(s, MsgType::Instantiate, "without a template");
    const float q2 = m.rotation[0] * m.rotation[0] + m.rotation[1] * m.rotation[1] + m.rotation[2] * m.rotation[2] +
                     m.rotation[3] * m.rotation[3];
    // Accepts lengths from 0.5 to 2, which is 0.25 to 4 squared: the identity gives 1 and passes,
    // four zeros give 0 and fail. Written as a negated range so that NaN, for which both
    // comparisons are false, is refused too.
    if (!(q2 >= kMinQuatLength2 && q2 <= 4.0f)) return drop(s, MsgType::Instantiate, "with a degenerate rotation");
    // Overwrites whatever owner the client wrote.
    m.owner = s.actor;
    CacheEntry entry;
    entry.viewId = m.viewId;
    entry.sender = s.actor;
    entry.creation = true;
    // Kept in its encoded form, so a late joiner receives the same bytes as the players present
    // now.
    entry.packet = proto::encode(MsgType::Created, m);
    if (!cacheHasRoom(s, *room, MsgType::Instantiate, entry.packet.size())) return;
    room->viewOwner[m.viewId] = s.actor;
    broadcast(*room, entry.packet, proto::kReliable, true);
    // Comes after the broadcast because the move empties entry.packet.
    addToCache(*room, std::move(entry));
}

void RoomServer::handleDestroy(Session& s, proto::Destroy& m) {
    Room* room = s.room;
    if (!room) return drop(s, MsgType::Destroy, "not in a room");
    auto it = room->viewOwner.find(m.viewId);
    if (it == room->viewOwner.end()) return drop(s, MsgType::Destroy, "of unknown view " + std::to_string(m.viewId));
    // Only the owner may destroy a view, and nobody owns a scene view: those have no viewOwner
    // entry and end at the check above.
    if (it->second != s.actor)
        return drop(s, MsgType::Destroy, "of view " + std::to_string(m.viewId) + " owned by actor " + std::to_string(it->second));
    destroyView(*room, m.viewId, s.actor);
}

void RoomServer::handleRpc(Session& s, proto::Rpc& m) {
    Room* room = s.room;
    if (!room) return drop(s, MsgType::Rpc, "not in a room");
    // Ids below kViewsPerActor belong to the scene and not to a player. They need no creation, and
    // their owner stays 0.
    const bool sceneView = m.viewId < proto::kViewsPerActor;
    int owner = 0;
    if (!sceneView) {
        auto it = room->viewOwner.find(m.viewId);
        if (it == room->viewOwner.end())
            return drop(s, MsgType::Rpc, m.method + " on unknown view " + std::to_string(m.viewId));
        owner = it->second;
    }
    if (m.method.empty()) return drop(s, MsgType::Rpc, "without a method");
    // On a scene view the owner is 0, which matches no player in a room, so an owner-only method
    // is refused there for everyone.
    if (room->ownerOnly.count(m.method) && owner != s.actor)
        return drop(s, MsgType::Rpc, m.method + " on view " + std::to_string(m.viewId) + " is its owner's to send");
    // Set from the session before any encoding, so the live call and the buffered copy both carry
    // the true sender.
    m.sender = s.actor;
    switch (m.target) {
    case proto::RpcTarget::Owner: {
        // A scene view has no owner to deliver to, so the call is dropped instead of going to the
        // whole room.
        if (owner == 0) return drop(s, MsgType::Rpc, m.method + " to the owner of scene view " + std::to_string(m.viewId));
        auto player = room->players.find(owner);
        if (player != room->players.end()) sendTo(*player->second, MsgType::RpcEvent, m);
        return;
    }
    case proto::RpcTarget::All: broadcast(*room, proto::encode(MsgType::RpcEvent, m), proto::kReliable, true); return;
    case proto::RpcTarget::AllBuffered: {
        CacheEntry entry;
        entry.viewId = m.viewId;
        entry.sender = s.actor;
        // Stored beside the packet so that handleRemoveRpcs can match the method without decoding
        // it.
        entry.method = m.method;
        entry.packet = proto::encode(MsgType::RpcEvent, m);
        // With no room in the cache the call is not sent live either, so present and later players
        // do not end up with different states.
        if (!cacheHasRoom(s, *room, MsgType::Rpc, entry.packet.size())) return;
        broadcast(*room, entry.packet, proto::kReliable, true);
        addToCache(*room, std::move(entry));
        return;
    }
    }
}

void RoomServer::handleRemoveRpcs(Session& s, const proto::RemoveRpcs& m) {
    Room* room = s.room;
    if (!room) return drop(s, MsgType::RemoveRpcs, "not in a room");
    int owner = 0;
    if (m.viewId >= proto::kViewsPerActor) {
        auto it = room->viewOwner.find(m.viewId);
        if (it == room->viewOwner.end())
            return drop(s, MsgType::RemoveRpcs, "on unknown view " + std::to_string(m.viewId));
        owner = it->second;
    }
    // On a scene view the owner is 0, so only methods listed as removable by anyone can be cleared
    // there.
    if (owner != s.actor && !room->removableByAnyone.count(m.method))
        return drop(s, MsgType::RemoveRpcs,
                    m.method + " on view " + std::to_string(m.viewId) + " refused: not the owner");
    // Removes the buffered calls of this method on this view from all senders, and leaves the
    // creation. The room is not told: it changes what later joiners are sent, not what present
    // players already received.
    removeFromCache(*room,
                    [&](const CacheEntry& e) { return !e.creation && e.viewId == m.viewId && e.method == m.method; });
}

void RoomServer::handleStream(Session& s, ENetPacket* packet) {
    Room* room = s.room;
    int foreign = 0; // the first view the sender does not own
    // Checks ownership while scanning, in one pass. The room may be null inside the callback,
    // since the scan runs first and a malformed packet is reported as such even outside a room.
    // After the first foreign view the remaining ones are not looked up.
    const bool wellFormed = proto::scanStream(packet->data, packet->dataLength, [&](int viewId) {
        if (foreign || !room) return;
        auto it = room->viewOwner.find(viewId);
        if (it == room->viewOwner.end() || it->second != s.actor) foreign = viewId;
    });
    if (!wellFormed) return drop(s, MsgType::Stream, "malformed");
    if (!room) return drop(s, MsgType::Stream, "not in a room");
    // One view owned by someone else drops the whole packet, including the updates for the
    // sender's own views.
    if (foreign) return drop(s, MsgType::Stream, "for view " + std::to_string(foreign) + " it does not own");
    ++m_stats.streamsReceived;
    relay(*room, packet, MsgType::StreamEvent, s, proto::kStream);
}

void RoomServer::handleVoice(Session& s, ENetPacket* packet) {
    // The body was already checked in onReceive, so only membership is left to test. Like a
    // stream, the packet is relayed unreliably and nothing is cached for late joiners.
    Room* room = s.room;
    if (!room) return drop(s, MsgType::Voice, "not in a room");
    relay(*room, packet, MsgType::VoiceEvent, s, proto::kVoice);
}

} // namespace roomserver
