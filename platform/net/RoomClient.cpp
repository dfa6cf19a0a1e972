/*
 * Drives one client's connection to a room server over ENet, from handshake through lobby and
 * room. The game calls service() regularly: it replays held room messages, reads network events,
 * then sends the clock request and this player's view streams. Incoming bytes go through
 * handlePacket, which keeps the connection state and passes room traffic to dispatchRoomMessage,
 * where views, remote calls and streams are matched to registered handlers and observers. Requests
 * mostly just send a message; the state or event they lead to follows when the server answers.
 * Handlers run inside service() and may disconnect or reconnect, so the code checks again that its
 * transport is still current after calling them.
 */
#include "platform/net/RoomClient.h"

#include "platform/base/Log.h"
#include "platform/net/NetworkRegions.h"
#include "platform/net/detail/Enet.h"
#include "platform/scene/Scenes.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {

namespace {
constexpr uint32_t kConnectTimeoutMs = 5000;     // not welcomed this long after connect(): failed
constexpr uint32_t kPeerTimeoutMinMs = 3000;     // a silent connection is dropped after 3..10 s
constexpr uint32_t kPeerTimeoutMaxMs = 10000;
constexpr double kTimeRequestInterval = 1.0;     // s between clock samples once synchronised
constexpr double kFirstTimeRequestInterval = 0.05; // s between the first samples
// With 0.05 s between requests, eight quick replies give a usable clock in roughly 0.4 s on a fast
// link.
constexpr int kFastTimeSamples = 8;
constexpr double kClockReplyWait = 0.002; // s; longest wait for a clock reply within a frame
constexpr size_t kMaxGatheredRooms = 100000;     // rooms of one full list kept; a flood of pages cannot grow it further
constexpr double kMaxClockSample = 5.0;          // s; round trips beyond this are not clock samples
// Applied once per accepted sample: a best of 20 ms passes 24 ms after 19 samples, so a 24 ms
// round trip may then set the offset again.
constexpr double kRoundTripDrift = 1.01;         // the best round trip ages so the offset can follow drift

const char* kTag = "[Net] ";

std::string viewText(int viewId) { return "view " + std::to_string(viewId); }

// Signed distance between two sequence numbers (wraps).
int32_t sequenceDelta(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
} // namespace

namespace netdetail {
// Owns the ENet host and, through it, the peer. One object lives per connection attempt, so a new
// attempt starts with all flags cleared.
struct ClientTransport {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool transportConnected = false; // the ENet handshake finished
    bool welcomed = false;           // the server accepted the hello
    DisconnectCause refusal = DisconnectCause::None;
    ~ClientTransport() {
        // The peer's memory belongs to the host, so it must be reset before the host is destroyed.
        // A reset tells the server nothing; closeTransport sends the notice first where there is a
        // finished handshake.
        if (peer) enet_peer_reset(peer);
        if (host) enet_host_destroy(host);
    }
};
} // namespace netdetail

const char* toString(ClientState state) {
    switch (state) {
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::ConnectedToMaster: return "ConnectedToMaster";
    case ClientState::JoiningLobby: return "JoiningLobby";
    case ClientState::InLobby: return "InLobby";
    case ClientState::JoiningRoom: return "JoiningRoom";
    case ClientState::InRoom: return "InRoom";
    case ClientState::LeavingRoom: return "LeavingRoom";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new state lacks a name.
    return "?";
}

const char* toString(DisconnectCause cause) {
    switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::ClientRequest: return "ClientRequest";
    case DisconnectCause::ConnectFailed: return "ConnectFailed";
    case DisconnectCause::Timeout: return "Timeout";
    case DisconnectCause::ServerClosed: return "ServerClosed";
    case DisconnectCause::ServiceFull: return "ServiceFull";
    case DisconnectCause::ProtocolMismatch: return "ProtocolMismatch";
    case DisconnectCause::InvalidRegion: return "InvalidRegion";
    }
    return "?";
}

// ---- NetStream -----------------------------------------------------------------

NetStream NetStream::writer() { return NetStream{}; }

// Takes its own copy of the values, so the reader does not depend on the message it came from.
NetStream NetStream::reader(const NetValues& values) {
    NetStream s;
    s.m_writing = false;
    s.m_values = values;
    return s;
}

// One call serves both directions: a writer appends v, a reader overwrites v with the next value.
// Observers can therefore use the same code to send and to receive, as long as the order of their
// calls is the same on both sides.
template <class T>
bool NetStream::serializeValue(T& v) {
    if (m_writing) {
        m_values.emplace_back(v);
        return true;
    }
    // A failure sticks: once m_ok is false each later read fails too, and v keeps its old value.
    // Without this a later observer could pick up values meant for an earlier one.
    if (!m_ok || m_read >= m_values.size()) {
        m_ok = false;
        return false;
    }
    const NetValue& value = m_values[m_read];
    // The wanted type comes from wrapping v itself, so its current content does not matter, only
    // its C++ type.
    const NetType expected = NetValue(v).type();
    if (!value.is(expected)) {
        m_ok = false;
        return false;
    }
    // Advances only after the type matched; a mismatch leaves the position where it was.
    ++m_read;
    if constexpr (std::is_same_v<T, float>) v = value.asFloat();
    if constexpr (std::is_same_v<T, int32_t>) v = value.asInt();
    if constexpr (std::is_same_v<T, bool>) v = value.asBool();
    return true;
}

bool NetStream::serialize(float& v) { return serializeValue(v); }
bool NetStream::serialize(int32_t& v) { return serializeValue(v); }
bool NetStream::serialize(bool& v) { return serializeValue(v); }

// ---- RoomClient ------------------------------------------------------------------

RoomClient::RoomClient() = default;

RoomClient::~RoomClient() { closeTransport(); }

// Seconds on a monotonic clock, so changes to the system's date or time cannot disturb deadlines
// and round trips.
double RoomClient::localTime() const {
    using namespace std::chrono;
    // Set by the first call and shared by every RoomClient in the process, so times from different
    // clients can be compared. It also keeps the numbers small, starting near 0.
    static const steady_clock::time_point epoch = steady_clock::now();
    return duration<double>(steady_clock::now() - epoch).count();
}

// True only in the settled states. While joining or leaving, an answer is still due and new
// operations would be refused.
bool RoomClient::isConnectedAndReady() const {
    return m_state == ClientState::ConnectedToMaster || m_state == ClientState::InLobby ||
           m_state == ClientState::InRoom;
}

// Rounded to whole milliseconds: 0.0236 s gives 24. It is 0 until the first clock sample arrives.
int RoomClient::roundTripTime() const { return static_cast<int>(std::lround(m_smoothedRoundTrip * 1000.0)); }

// The local clock plus the estimated offset. Returns 0 before the welcome, since no offset exists
// for this connection yet. A better clock sample can move the result slightly, backwards too.
double RoomClient::serverTime() const {
    if (!m_transport || !m_transport->welcomed) return 0.0;
    return localTime() + m_clockOffset;
}

// Like serverTime(), but it uses the clock read in beginFrame() until service() finishes the
// frame, so code running at different moments of one frame gets the same local time. Without
// beginFrame() it follows the live clock.
double RoomClient::frameServerTime() const {
    if (!m_transport || !m_transport->welcomed) return 0.0;
    return (m_frameBegun ? m_frameStartTime : localTime()) + m_clockOffset;
}

bool RoomClient::connect(const std::string& regionCode) {
    // A region table set on this client takes precedence over the shared one.
    const NetworkRegion* region = (regions ? *regions : NetworkRegions::instance()).find(regionCode);
    if (!region) {
        Log::error(std::string(kTag) + "Unknown region '" + regionCode + "'");
        return false;
    }
    // Checked before the cast to 16 bits, which would otherwise wrap: 70000 would turn into port
    // 4464.
    if (region->port <= 0 || region->port > 65535) {
        Log::error(std::string(kTag) + "Region '" + regionCode + "' has no valid port");
        return false;
    }
    return connectTo(region->host, static_cast<uint16_t>(region->port), regionCode);
}

// Needs the Disconnected state, so a running connection or attempt is never replaced by accident;
// changeRegion() is the call that replaces one.
bool RoomClient::connectTo(const std::string& host, uint16_t port, const std::string& regionName) {
    if (m_state != ClientState::Disconnected) {
        Log::warning(std::string(kTag) + "connect ignored: already " + toString(m_state));
        return false;
    }
    return startConnect(host, port, regionName);
}

// Closes what is open, then connects anew. The result is that of the new attempt, so after an
// unknown region code the client is left disconnected.
bool RoomClient::changeRegion(const std::string& regionCode) {
    if (m_transport) {
        closeTransport();
        clearRoom();
        // Must be read before m_state is overwritten on the next line, as it decides whether the
        // event is raised.
        const bool wasConnected = isConnected(); // an attempt still in flight is dropped silently
        m_state = ClientState::Disconnected;
        if (wasConnected) disconnected.raise(DisconnectCause::ClientRequest);
    }
    return connect(regionCode);
}

// Builds the transport in a local pointer and moves it into m_transport only when every step
// worked. A failure therefore frees the socket and leaves state, region and clock values as they
// were. Success means only that the attempt has begun; the outcome arrives through service().
bool RoomClient::startConnect(const std::string& host, uint16_t port, const std::string& regionName) {
    if (!netdetail::ensureEnet()) return false;
    ENetAddress address{};
    if (!netdetail::resolve(host, port, address)) return false;
    auto transport = std::make_unique<netdetail::ClientTransport>();
    // A null address makes this a client host that accepts no connections; it has room for one
    // peer, and the zeros leave bandwidth unlimited.
    transport->host = enet_host_create(nullptr, 1, proto::kChannelCount, 0, 0);
    if (!transport->host) {
        Log::error(std::string(kTag) + "Cannot open a client socket");
        return false;
    }
    transport->peer = enet_host_connect(transport->host, &address, proto::kChannelCount, 0);
    if (!transport->peer) {
        Log::error(std::string(kTag) + "Cannot start a connection to " + netdetail::describe(address));
        return false;
    }
    // The 0 keeps ENet's default retry limit; only the shortest and longest waiting times are set
    // here.
    enet_peer_timeout(transport->peer, 0, kPeerTimeoutMinMs, kPeerTimeoutMaxMs);
    m_transport = std::move(transport);
    m_region = regionName;
    m_state = ClientState::Connecting;
    // Larger than any sample that is accepted, so the first reply of the new connection sets the
    // clock offset.
    m_bestRoundTrip = 1e9;
    m_smoothedRoundTrip = 0.0;
    m_timeSamples = 0;
    // localTime() is never below 0, so the first clock request goes out as soon as the client is
    // welcomed.
    m_nextTimeRequest = 0.0;
    // Covers both the ENet handshake and the server's welcome: service() gives up if the state is
    // still Connecting after it.
    m_connectDeadline = localTime() + kConnectTimeoutMs / 1000.0;
    return true;
}

// Ends the transport without touching m_state, the room or any event; callers do that. Calling it
// with no transport is harmless.
void RoomClient::closeTransport() {
    // Packets still waiting out the added latency belong to this connection and must not reach the
    // next one.
    m_delayedIn.clear();
    m_delayedOut.clear();
    if (!m_transport) return;
    if (m_transport->peer && m_transport->transportConnected) {
        // Sends the notice at once instead of queueing it, because the host is destroyed right
        // after and nothing queued would leave.
        enet_peer_disconnect_now(m_transport->peer, 0);
        m_transport->peer = nullptr; // disconnect_now already reset it
    }
    m_transport.reset();
}

// A second call does nothing, so one connection does not report its end twice.
void RoomClient::disconnect() {
    if (m_state == ClientState::Disconnected) return;
    dropConnection(DisconnectCause::ClientRequest);
}

// The common end of a connection, whether asked for or not. The event comes last, when the state
// is Disconnected and the room is empty, so a handler may call connect() straight away.
void RoomClient::dropConnection(DisconnectCause cause) {
    closeTransport();
    clearRoom();
    m_state = ClientState::Disconnected;
    m_holdRoomMessages = false;
    // Held messages belong to the room just left; replaying them after a new join would change the
    // wrong room.
    m_heldMessages.clear();
    disconnected.raise(cause);
}

// Handles one frame of networking. The order matters: held messages first, then new events, then
// delayed packets, then the connect deadline, and last this client's own sending, so that streams
// are written after the newest incoming state was applied.
void RoomClient::service() {
    // Messages held during a scene load go out once the scene is active, before anything newer.
    if (m_holdRoomMessages && (!m_sceneLoad || m_sceneLoad->isDone())) m_holdRoomMessages = false;
    // The hold flag is tested again for each message because a handler may call loadScene(), and
    // the remaining messages must then wait for that scene.
    while (!m_holdRoomMessages && !m_heldMessages.empty()) {
        // Moved out and removed before it is dispatched: a handler may disconnect, which clears
        // the queue while its message is still being read.
        std::vector<uint8_t> packet = std::move(m_heldMessages.front());
        m_heldMessages.pop_front();
        dispatchRoomMessage(packet);
    }
    if (!m_transport) return;

    // Kept to notice a replaced connection. After any handler the pointer is compared with
    // m_transport before it is used again.
    netdetail::ClientTransport* transport = m_transport.get();
    ENetEvent event;
    // A frame's update can be shorter than a fast link's round trip: the clock
    // reply is waited for briefly on such a link, so it is not read a frame late.
    const bool waitForClock = m_clockReplyDue && addedLatency <= 0.0 &&
                              (m_timeSamples < kFastTimeSamples || m_bestRoundTrip < kClockReplyWait);
    // Evaluated before each event: 2 ms while the reply is due, 0 once handlePacket has seen it,
    // so the rest of the loop only drains what already arrived.
    auto wait = [&] { return waitForClock && m_clockReplyDue ? uint32_t(kClockReplyWait * 1000.0) : 0u; };
    // The comparison has to come first, as a handler may have freed the transport and its host.
    while (m_transport.get() == transport && enet_host_service(transport->host, &event, wait()) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            // Only the transport is up now. The client stays in Connecting until the server
            // answers this hello with a welcome.
            transport->transportConnected = true;
            proto::Hello hello;
            hello.appVersion = appVersion;
            hello.nickname = m_nickname;
            sendMessage(proto::MsgType::Hello, hello);
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            // The bytes are copied because ENet's packet is destroyed below, while the delayed
            // entry lives on until it is due.
            if (addedLatency > 0.0)
                m_delayedIn.push_back(DelayedPacket{localTime() + addedLatency, 0, true,
                                                    std::vector<uint8_t>(event.packet->data,
                                                                         event.packet->data + event.packet->dataLength)});
            else
                handlePacket(event.packet->data, event.packet->dataLength);
            // A received packet belongs to the receiver and would leak otherwise. Handlers that
            // keep the bytes have copied them by now.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: {
            // The most specific reason wins: a refusal received earlier, then a handshake that
            // never finished, then the code the server sent with the disconnect. Anything else
            // counts as a timeout.
            DisconnectCause cause = transport->refusal;
            if (cause == DisconnectCause::None) {
                if (!transport->transportConnected)
                    cause = DisconnectCause::ConnectFailed;
                else
                    cause = event.data == proto::kDisconnectServerClosing ? DisconnectCause::ServerClosed
                                                                         : DisconnectCause::Timeout;
            }
            // ENet has already reset this peer when it reports the disconnect, so closeTransport
            // must neither notify nor reset it again.
            transport->peer = nullptr;
            dropConnection(cause);
            return;
        }
        case ENET_EVENT_TYPE_NONE: break;
        }
    }
    // A handler ended or replaced the connection. A new one gets its first service on the next
    // call.
    if (m_transport.get() != transport) return;
    // The wait is for one frame only; a reply that missed it is still used when it arrives, but
    // nobody waits for it again.
    m_clockReplyDue = false;
    releaseDelayedPackets();
    if (m_transport.get() != transport) return;

    if (m_state == ClientState::Connecting && localTime() > m_connectDeadline) { // no answer, or no welcome
        dropConnection(DisconnectCause::ConnectFailed);
        return;
    }
    if (transport->welcomed) {
        // Once beginFrame() has been used, clock requests are sent from there alone; this is for
        // programs that only call service().
        if (!m_timeAtFrameStart) requestTime();
        writeStream();
    }
    // Sends what this frame queued now rather than at the next service(). The pointer is tested
    // again because observers ran in writeStream().
    if (m_transport) enet_host_flush(m_transport->host);
    m_frameBegun = false;
}

template <class M>
bool RoomClient::sendMessage(proto::MsgType type, const M& message, uint8_t channel, bool reliable) {
    // False when there is no peer left to send to, which includes calls from handlers after the
    // connection ended.
    if (!m_transport || !m_transport->peer) return false;
    const std::vector<uint8_t> bytes = proto::encode(type, message);
    // An empty result means the message could not be encoded. Both that and an oversized one are
    // stopped here, before anything is queued.
    if (bytes.empty() || bytes.size() > proto::kMaxPacketBytes) {
        Log::error(std::string(kTag) + "Message " + proto::toString(type) + " not sent: a value is out of range");
        return false;
    }
    // With added latency, true means queued: the packet is sent by releaseDelayedPackets() and is
    // lost if the connection closes first.
    if (addedLatency > 0.0) {
        m_delayedOut.push_back(DelayedPacket{localTime() + addedLatency, channel, reliable, bytes});
        return true;
    }
    return netdetail::send(m_transport->peer, channel, bytes.data(), bytes.size(), reliable);
}

// Hands on the delayed packets that are due, incoming before outgoing. Only the front of each
// queue is looked at, so packets leave it in the order they entered.
void RoomClient::releaseDelayedPackets() {
    const double now = localTime();
    netdetail::ClientTransport* transport = m_transport.get();
    while (transport && m_transport.get() == transport && !m_delayedIn.empty() && m_delayedIn.front().due <= now) {
        // Taken out of the queue first: handling it may close the transport, which clears
        // m_delayedIn.
        const std::vector<uint8_t> bytes = std::move(m_delayedIn.front().bytes);
        m_delayedIn.pop_front();
        handlePacket(bytes.data(), bytes.size());
    }
    while (m_transport && m_transport->peer && !m_delayedOut.empty() && m_delayedOut.front().due <= now) {
        const DelayedPacket& out = m_delayedOut.front();
        netdetail::send(m_transport->peer, out.channel, out.bytes.data(), out.bytes.size(), out.reliable);
        m_delayedOut.pop_front();
    }
}

// Optional start of a frame, to be followed by service(). It fixes the frame's time and sends the
// clock request early, so the reply can travel while the game updates.
void RoomClient::beginFrame() {
    m_timeAtFrameStart = true;
    m_frameBegun = true;
    m_frameStartTime = localTime();
    if (!m_transport || !m_transport->welcomed) return;
    if (requestTime()) m_clockReplyDue = true;
    // Without this flush the request would sit in the queue until service(), and the frame's own
    // work would be counted as round trip.
    if (m_transport) enet_host_flush(m_transport->host);
}

// Sends a clock request if one is due; true only if it was passed on, which is what lets
// beginFrame() expect a reply.
bool RoomClient::requestTime() {
    const double now = localTime();
    if (now < m_nextTimeRequest) return false;
    // The quick pace lasts until eight replies were accepted, not until eight requests were sent.
    // The next time is set before sending, so a failed send also waits its turn.
    m_nextTimeRequest = now + (m_timeSamples < kFastTimeSamples ? kFirstTimeRequestInterval : kTimeRequestInterval);
    proto::TimeSync request;
    // The server's reply carries this value back, so the round trip is measured on the local clock
    // alone.
    request.clientTime = now;
    return sendMessage(proto::MsgType::TimeRequest, request);
}

// Names the messages that wait while a scene loads. It must list the same types as the switch in
// dispatchRoomMessage(): a type missing from either is dropped as malformed.
bool RoomClient::isRoomMessage(proto::MsgType type) const {
    using proto::MsgType;
    switch (type) {
    case MsgType::PlayerEntered:
    case MsgType::PlayerLeft:
    case MsgType::PlayerNickname:
    case MsgType::Created:
    case MsgType::Destroyed:
    case MsgType::RpcEvent:
    case MsgType::StreamEvent:
    case MsgType::VoiceEvent:
    case MsgType::MarketListed:
    case MsgType::MarketClosed: return true;
    default: return false;
    }
}

// Entry for each packet, delayed or not. The first byte is the message type; room messages may be
// held, the others act at once, even during a scene load.
void RoomClient::handlePacket(const uint8_t* data, size_t size) {
    using proto::MsgType;
    // The size is tested first because data[0] does not exist in an empty packet.
    if (size == 0 || size > proto::kMaxPacketBytes || !proto::isServerMessage(data[0])) {
        Log::warning(std::string(kTag) + "Dropped a malformed packet of " + std::to_string(size) + " bytes");
        return;
    }
    const auto type = static_cast<MsgType>(data[0]);
    if (isRoomMessage(type)) {
        // The queue is checked as well as the flag: another loadScene() may have lifted the hold
        // while older messages still wait, and a newer one must not overtake them.
        if (m_holdRoomMessages || !m_heldMessages.empty()) {
            m_heldMessages.emplace_back(data, data + size);
            return;
        }
        dispatchRoomMessage(std::vector<uint8_t>(data, data + size));
        return;
    }
    auto bad = [&] { Log::warning(std::string(kTag) + "Dropped a malformed " + proto::toString(type) + " message"); };
    auto decoded = [&](auto& m) {
        if (proto::decode(data, size, m)) return true;
        bad();
        return false;
    };

    switch (type) {
    case MsgType::Welcome: {
        proto::Welcome welcome;
        if (!decoded(welcome)) return;
        // Set before the event, so a handler can already use serverTime() and send requests.
        m_transport->welcomed = true;
        // A first estimate that ignores the travel time, so it lags by about the one-way delay
        // until the first clock reply replaces it.
        m_clockOffset = welcome.serverTime - localTime();
        m_state = ClientState::ConnectedToMaster;
        connectedToMaster.raise();
        return;
    }
    case MsgType::Refused: {
        proto::Refused refused;
        if (!decoded(refused)) return;
        Log::warning(std::string(kTag) + "Connection refused: " + proto::printable(refused.message));
        // The connection is not closed here. The cause is kept for service(), which reports it
        // when the disconnect arrives; codes without a cause of their own count as ServerClosed.
        m_transport->refusal = refused.code == proto::RefuseCode::ServiceFull       ? DisconnectCause::ServiceFull
                               : refused.code == proto::RefuseCode::ProtocolMismatch ? DisconnectCause::ProtocolMismatch
                                                                                     : DisconnectCause::ServerClosed;
        authenticationFailed.raise(refused.message);
        return;
    }
    case MsgType::TimeReply: {
        proto::TimeSync reply;
        if (!decoded(reply)) return;
        const double now = localTime();
        const double roundTrip = now - reply.clientTime;
        // Cleared even if the sample is rejected below, as waiting longer would bring nothing.
        m_clockReplyDue = false;
        if (roundTrip < 0.0 || roundTrip > kMaxClockSample) return;
        ++m_timeSamples;
        // The first sample is taken whole, later ones count one eighth: 40 ms followed by 80 ms
        // gives 45 ms.
        m_smoothedRoundTrip = m_timeSamples == 1 ? roundTrip : m_smoothedRoundTrip * 0.875 + roundTrip * 0.125;
        m_bestRoundTrip *= kRoundTripDrift;
        // Only a round trip as good as the best one moves the offset, since the possible error is
        // at most half the round trip; slow samples would make the clock worse.
        if (roundTrip <= m_bestRoundTrip) {
            m_bestRoundTrip = roundTrip;
            // Assumes both directions take equally long. With server time 100.000, a round trip of
            // 0.040 and now at 50.020, the offset is 100.000 + 0.020 - 50.020 = 50.000.
            m_clockOffset = reply.serverTime + roundTrip * 0.5 - now;
        }
        return;
    }
    case MsgType::LobbyJoined:
        m_state = ClientState::InLobby;
        joinedLobby.raise();
        return;
    case MsgType::LobbyLeft:
        // A room request may have been sent while this answer was under way; the state is then
        // JoiningRoom and must stay so.
        if (m_state == ClientState::InLobby) m_state = ClientState::ConnectedToMaster;
        leftLobby.raise();
        return;
    case MsgType::RoomList: {
        proto::RoomList list;
        if (!decoded(list)) return;
        // Only full lists come in pages, so an update that announces more pages is malformed.
        if (list.more && !list.full) return bad();
        // Pages of a full list are gathered and raised as one list with the last page.
        std::vector<RoomInfo>& rooms = m_roomListPages;
        // A list that is not full stands alone: pages gathered so far are dropped and it is raised
        // by itself below.
        if (!list.full) rooms.clear();
        if (rooms.size() + list.rooms.size() > kMaxGatheredRooms) {
            Log::warning(std::string(kTag) + "Room list longer than " + std::to_string(kMaxGatheredRooms) +
                         " rooms; the rest is not shown");
        }
        for (const proto::RoomEntry& e : list.rooms) {
            if (rooms.size() >= kMaxGatheredRooms) break;
            rooms.push_back(RoomInfo{e.name, e.playerCount, e.maxPlayers, e.open, e.visible, e.removed});
        }
        if (list.more) return;
        const std::vector<RoomInfo> complete = std::move(rooms);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly before the
        // next list. Handlers get the local copy and cannot disturb the gathering.
        rooms.clear();
        roomListUpdate.raise(complete);
        return;
    }
    case MsgType::LobbyStats: {
        proto::LobbyStats stats;
        if (!decoded(stats)) return;
        m_lobbyStats = LobbyStatistics{stats.playersOnline, stats.rooms};
        lobbyStatisticsUpdate.raise(m_lobbyStats);
        return;
    }
    case MsgType::RoomJoined: {
        proto::RoomJoined joined;
        if (decoded(joined)) onRoomJoined(joined);
        return;
    }
    case MsgType::OperationFailed: {
        proto::OperationFailed failed;
        if (!decoded(failed)) return;
        if (failed.operation == MsgType::Instantiate || failed.operation == MsgType::Rpc) {
            // A creation or buffered call the server would not keep: the room itself is unchanged.
            Log::warning(std::string(kTag) + proto::toString(failed.operation) +
                         " refused by the server: " + proto::printable(failed.message));
            return;
        }
        // Returns to where the request was made from. In any other state the failure is reported
        // without a state change.
        if (m_state == ClientState::JoiningRoom)
            m_state = m_inLobbyBeforeRoom ? ClientState::InLobby : ClientState::ConnectedToMaster;
        const int code = static_cast<int>(failed.code);
        // Create and random join have events of their own; a failed join-or-create is reported as
        // joinRoomFailed.
        if (failed.operation == MsgType::CreateRoom)
            createRoomFailed.raise(code, failed.message);
        else if (failed.operation == MsgType::JoinRandomRoom)
            joinRandomFailed.raise(code, failed.message);
        else
            joinRoomFailed.raise(code, failed.message);
        return;
    }
    case MsgType::MarketHalf:
    case MsgType::MarketRefused:
    // Passed on as raw bytes, still undecoded and with the type byte in front. These three are not
    // held during a scene load, unlike the market messages sent to the room.
    case MsgType::MarketPending: marketReceived.raise(std::vector<uint8_t>(data, data + size)); return;
    case MsgType::RoomLeft:
        clearRoom();
        m_state = ClientState::ConnectedToMaster;
        leftRoom.raise();
        // Leaving a room puts the client back on the master, so that event is raised again, unless
        // a leftRoom handler has already moved on, for example by joining a lobby.
        if (m_state == ClientState::ConnectedToMaster) connectedToMaster.raise();
        return;
    default: return bad();
    }
}

// Fills the room completely before raising anything, so handlers find all players in place. The
// creator gets createdRoom first and then joinedRoom as well.
void RoomClient::onRoomJoined(const proto::RoomJoined& joined) {
    clearRoom();
    m_room.name = joined.name;
    m_room.maxPlayers = joined.maxPlayers;
    m_room.localActor = joined.localActor;
    for (const proto::PlayerEntry& p : joined.players)
        m_room.players[p.actor] = Player{p.actor, p.nickname, p.actor == joined.localActor};
    m_state = ClientState::InRoom;
    // View numbers contain the actor number, so counting can start again from 1 in every room.
    m_nextViewSerial = 1;
    if (joined.created) createdRoom.raise();
    joinedRoom.raise();
}

void RoomClient::clearRoom() {
    // Created views go with the room; scene views belong to the scene and stay.
    for (auto it = m_views.begin(); it != m_views.end();) {
        // Numbers below kViewsPerActor are scene views, the rest belong to an actor. Erasing an
        // actor's view also drops its observers and waiting calls; its handlers live in m_handlers
        // and are erased separately.
        if (it->first >= proto::kViewsPerActor) {
            m_handlers.erase(it->first);
            it = m_views.erase(it);
        } else {
            // Sequence numbers from the old room mean nothing in the next one; kept, they could
            // make new streams look stale.
            it->second.hasSequence = false;
            ++it;
        }
    }
    m_room = RoomState{};
}

// Applies one room message, either fresh from handlePacket() or replayed after a scene load. The
// packet has at least its type byte, as handlePacket() checked it before passing or holding it.
void RoomClient::dispatchRoomMessage(const std::vector<uint8_t>& packet) {
    using proto::MsgType;
    const uint8_t* data = packet.data();
    const size_t size = packet.size();
    const auto type = static_cast<MsgType>(data[0]);
    auto bad = [&] { Log::warning(std::string(kTag) + "Dropped a malformed " + proto::toString(type) + " message"); };
    auto decoded = [&](auto& m) {
        if (proto::decode(data, size, m)) return true;
        bad();
        return false;
    };
    if (m_state != ClientState::InRoom) return; // left the room meanwhile

    switch (type) {
    case MsgType::PlayerEntered: {
        proto::PlayerEntry entry;
        if (!decoded(entry)) return;
        // Adds the player or overwrites an entry with the same actor number, so a repeated message
        // does no harm.
        Player& player = m_room.players[entry.actor];
        player = Player{entry.actor, entry.nickname, entry.actor == m_room.localActor};
        playerEntered.raise(player);
        return;
    }
    case MsgType::PlayerLeft: {
        proto::PlayerEntry entry;
        if (!decoded(entry)) return;
        auto it = m_room.players.find(entry.actor);
        if (it == m_room.players.end()) return;
        // Copied because the entry goes before the event: handlers still get the player's data,
        // while players() no longer lists them.
        const Player player = it->second;
        m_room.players.erase(it);
        playerLeft.raise(player);
        return;
    }
    case MsgType::PlayerNickname: {
        proto::PlayerEntry entry;
        if (!decoded(entry)) return;
        auto it = m_room.players.find(entry.actor);
        if (it == m_room.players.end()) return;
        it->second.nickname = entry.nickname;
        nicknameChanged.raise(it->second);
        return;
    }
    case MsgType::Created: {
        proto::Instantiate created;
        if (!decoded(created)) return;
        // For a view made by instantiate() the entry already exists, so the observers added since
        // then are kept. For other players' views it is added here.
        LocalView& view = m_views[created.viewId];
        view.info.viewId = created.viewId;
        view.info.owner = created.owner;
        view.info.templateName = created.templateName;
        view.info.position = Vec3(created.position[0], created.position[1], created.position[2]);
        view.info.rotation =
            Quat(created.rotation[0], created.rotation[1], created.rotation[2], created.rotation[3]).normalized();
        // From here on streams are written or accepted for this view, and calls without a handler
        // may wait for one.
        view.created = true;
        viewCreated.raise(view.info);
        return;
    }
    case MsgType::Destroyed: {
        proto::Destroy destroyed;
        if (!decoded(destroyed)) return;
        if (m_views.find(destroyed.viewId) == m_views.end()) return;
        // Raised while the view still exists, so handlers can look up its data and owner.
        viewDestroyed.raise(destroyed.viewId);
        // Erased by number rather than through an iterator, which a handler could have invalidated
        // by adding or removing views.
        m_views.erase(destroyed.viewId);
        m_handlers.erase(destroyed.viewId);
        return;
    }
    case MsgType::RpcEvent: {
        proto::Rpc call;
        if (decoded(call)) onRpc(call);
        return;
    }
    case MsgType::StreamEvent: {
        proto::Stream stream;
        if (decoded(stream)) onStream(stream);
        return;
    }
    case MsgType::VoiceEvent: {
        proto::Voice voice;
        if (!decoded(voice)) return;
        voiceReceived.raise(voice.sender, voice.frame);
        return;
    }
    case MsgType::MarketListed:
    case MsgType::MarketClosed: marketReceived.raise(packet); return;
    default: return bad();
    }
}

// Runs the handler registered for the view and method, or keeps the call for later.
// addRpcHandler() also sends waiting calls through here, so they pass the same checks as fresh
// ones.
void RoomClient::onRpc(const proto::Rpc& call) {
    auto views = m_handlers.find(call.viewId);
    const HandlerEntry* entry = nullptr;
    if (views != m_handlers.end()) {
        auto it = views->second.find(call.method);
        if (it != views->second.end()) entry = &it->second;
    }
    if (!entry) {
        // A created view's parts may add their handlers a frame after the view
        // arrives; calls replayed to a late joiner wait for them, a few per view.
        auto view = m_views.find(call.viewId);
        // Scene views, views not yet confirmed and views with a full waiting list do not get this
        // delay; their calls are dropped with a warning.
        if (view != m_views.end() && view->second.created && call.viewId >= proto::kViewsPerActor &&
            view->second.pendingCalls.size() < kMaxPendingCalls) {
            view->second.pendingCalls.push_back(call);
            return;
        }
        Log::warning(std::string(kTag) + "Remote call " + proto::printable(call.method) + " on " + viewText(call.viewId) +
                     " has no handler; dropped");
        return;
    }
    // Number and types of the arguments must both fit, so a handler can read its declared
    // parameters without checking them again.
    bool matches = entry->parameters.size() == call.args.size();
    for (size_t i = 0; matches && i < call.args.size(); ++i) matches = call.args[i].is(entry->parameters[i]);
    if (!matches) {
        Log::warning(std::string(kTag) + "Remote call " + proto::printable(call.method) + " on " + viewText(call.viewId) +
                     " with other arguments than its handler takes; dropped");
        return;
    }
    const RpcHandler handler = entry->handler; // the handler may remove itself
    // Method and arguments are passed as pointers into the message, valid only during this call; a
    // handler that needs them later must copy them.
    handler(RpcCall{call.sender, call.viewId, &call.method, &call.args});
}

// Applies each view state of one stream message on its own: an unknown or stale view is skipped
// and the others still go through.
void RoomClient::onStream(const proto::Stream& stream) {
    const StreamInfo info{stream.sender, stream.sentTime};
    for (const proto::ViewState& state : stream.views) {
        auto it = m_views.find(state.viewId);
        // Only the owner may move a view. A stream may also arrive for a view this client does not
        // know, which is no error.
        if (it == m_views.end() || !it->second.created || it->second.info.owner != stream.sender) continue;
        LocalView& view = it->second;
        // The signed difference survives the wrap: after 4294967295 the number 0 gives +1 and is
        // accepted, while a repeat gives 0 and is skipped. Numbers are only compared for the same
        // sender, as each client counts its own.
        if (view.hasSequence && view.lastSender == stream.sender &&
            sequenceDelta(stream.sequence, view.lastSequence) <= 0)
            continue; // stale or out of order
        view.hasSequence = true;
        view.lastSender = stream.sender;
        view.lastSequence = stream.sequence;
        // All observers of the view share this reader, each going on where the one before stopped.
        // They must be added in the same order on the sending and receiving side.
        NetStream reader = NetStream::reader(state.values);
        // Copied so that an observer may add or remove observers without breaking the loop.
        const std::vector<Observer> observers = view.observers;
        for (const Observer& observer : observers) observer(reader, info);
        if (!reader.ok())
            Log::warning(std::string(kTag) + "Stream of " + viewText(state.viewId) +
                         " did not match its observers; the rest was skipped");
    }
}

// Sends the states of this player's own views when the next write is due, all in one message.
void RoomClient::writeStream() {
    if (m_state != ClientState::InRoom) return;
    // The lower of the two rates applies, and at least 1 keeps the division below valid: 20 and 10
    // give ten writes per second.
    const int rate = std::max(1, std::min(sendRate, serializationRate));
    const double now = localTime();
    if (now < m_nextStreamWrite) return;
    // At ten per second, a write due at 10.00 but made at 10.03 puts the next at 10.10. One made
    // at 10.25 is more than an interval late, so the next is due at 10.35.
    const double interval = 1.0 / rate;
    // Keep the cadence; after a stall start again from now instead of bursting.
    m_nextStreamWrite = (now - m_nextStreamWrite > interval) ? now + interval : m_nextStreamWrite + interval;

    proto::Stream message;
    // Stamped with the frame's start, so the time does not depend on how long the frame has been
    // running.
    message.sentTime = frameServerTime();
    const StreamInfo info{m_room.localActor, message.sentTime};
    for (auto& [id, view] : m_views) {
        // Scene views have owner 0 and are not streamed here, nor are own views the server has not
        // confirmed yet.
        if (!view.created || view.info.owner != m_room.localActor || view.observers.empty()) continue;
        NetStream writer = NetStream::writer();
        for (const Observer& observer : view.observers) observer(writer, info);
        // Only the view that writes too much is left out; the others are still sent.
        if (writer.count() > proto::kMaxStreamValues) {
            Log::error(std::string(kTag) + "Stream of " + viewText(id) + " writes more than " +
                       std::to_string(proto::kMaxStreamValues) + " values; not sent");
            continue;
        }
        if (message.views.size() == proto::kMaxStreamViews) break;
        message.views.push_back(proto::ViewState{id, writer.values()});
    }
    if (message.views.empty()) return;
    // Counted only for messages with content, so idle frames use up no numbers.
    message.sequence = ++m_streamSequence;
    // Sent unreliably: a lost state is soon replaced by a newer one, and resending it would only
    // deliver old data.
    sendMessage(proto::MsgType::Stream, message, proto::kStream, false);
}

// ---- operations -------------------------------------------------------------------

bool RoomClient::requireMaster(const char* operation) const {
    // Being in the lobby also counts, so a room can be entered without leaving the lobby first.
    if (m_state == ClientState::ConnectedToMaster || m_state == ClientState::InLobby) return true;
    Log::warning(std::string(kTag) + operation + " refused: the client is " + toString(m_state));
    return false;
}

bool RoomClient::joinLobby() {
    if (m_state != ClientState::ConnectedToMaster) {
        Log::warning(std::string(kTag) + "joinLobby refused: the client is " + toString(m_state));
        return false;
    }
    m_state = ClientState::JoiningLobby;
    return sendMessage(proto::MsgType::JoinLobby, proto::Empty{});
}

// The state stays InLobby until the server's LobbyLeft arrives.
bool RoomClient::leaveLobby() {
    if (m_state != ClientState::InLobby) return false;
    return sendMessage(proto::MsgType::LeaveLobby, proto::Empty{});
}

// Shared path of the four room requests. It only asks; the answer comes as RoomJoined or
// OperationFailed.
bool RoomClient::roomRequest(proto::MsgType type, const std::string& name, const RoomOptions& options,
                             const char* operation) {
    if (!requireMaster(operation)) return false;
    proto::RoomRequest request;
    request.name = name;
    request.options = options;
    // A random join has no name to check, so its empty one is let through.
    if (type != proto::MsgType::JoinRandomRoom && !proto::validText(name, proto::kMaxNameLength)) {
        Log::warning(std::string(kTag) + operation + " refused: a room name has 1 to " +
                     std::to_string(proto::kMaxNameLength) + " bytes of printable UTF-8");
        return false;
    }
    if (!sendMessage(type, request)) return false;
    // Must be noted before the state changes; a failed request uses it to return to the lobby or
    // the master.
    m_inLobbyBeforeRoom = m_state == ClientState::InLobby;
    m_state = ClientState::JoiningRoom;
    return true;
}

bool RoomClient::createRoom(const std::string& name, const RoomOptions& options) {
    return roomRequest(proto::MsgType::CreateRoom, name, options, "createRoom");
}
bool RoomClient::joinRoom(const std::string& name) {
    return roomRequest(proto::MsgType::JoinRoom, name, RoomOptions{}, "joinRoom");
}
bool RoomClient::joinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    return roomRequest(proto::MsgType::JoinOrCreateRoom, name, options, "joinOrCreateRoom");
}
bool RoomClient::joinRandomRoom() {
    return roomRequest(proto::MsgType::JoinRandomRoom, "", RoomOptions{}, "joinRandomRoom");
}

// The room's data stays readable until RoomLeft arrives, but room messages are ignored from now on
// because the state is no longer InRoom.
bool RoomClient::leaveRoom() {
    if (m_state != ClientState::InRoom) return false;
    if (!sendMessage(proto::MsgType::LeaveRoom, proto::Empty{})) return false;
    m_state = ClientState::LeavingRoom;
    return true;
}

std::vector<Player> RoomClient::players() const {
    std::vector<Player> out;
    for (const auto& [actor, player] : m_room.players) out.push_back(player);
    return out;
}

// Points into the room's own table, so the result should not be kept beyond the next service():
// the player may leave or the room be cleared.
const Player* RoomClient::findPlayer(int actor) const {
    auto it = m_room.players.find(actor);
    return it == m_room.players.end() ? nullptr : &it->second;
}

void RoomClient::setNickname(const std::string& nickname) {
    // The limit counts bytes, not characters.
    m_nickname = nickname.substr(0, proto::kMaxNameLength);
    if (!m_transport || !m_transport->welcomed) return; // sent with the hello
    proto::PlayerEntry entry;
    entry.nickname = m_nickname;
    sendMessage(proto::MsgType::SetNickname, entry);
}

// Returns the view's number at once, or 0 on failure. The view is only provisional until the
// server's Created message confirms it; observers may be added before that.
int RoomClient::instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation) {
    if (m_state != ClientState::InRoom) {
        Log::warning(std::string(kTag) + "instantiate of '" + templateName + "' refused: not in a room");
        return 0;
    }
    if (templateName.empty() || templateName.size() > proto::kMaxTemplateLength) {
        Log::warning(std::string(kTag) + "instantiate refused: bad template name");
        return 0;
    }
    int viewId = 0;
    // Tries each serial at most once, so the loop ends even when all numbers are taken.
    for (int tries = 0; tries < proto::kViewsPerActor - 1 && viewId == 0; ++tries) {
        const int candidate = m_room.localActor * proto::kViewsPerActor + m_nextViewSerial;
        // Runs through 1..kViewsPerActor-1 and starts over, never giving 0. If kViewsPerActor were
        // 1000, actor 3 would get 3001 to 3999 and then 3001 again, skipping numbers still in use.
        // No two actors can pick the same number.
        m_nextViewSerial = m_nextViewSerial % (proto::kViewsPerActor - 1) + 1;
        if (m_views.find(candidate) == m_views.end()) viewId = candidate;
    }
    if (viewId == 0) {
        Log::error(std::string(kTag) + "instantiate refused: every view number of this player is in use");
        return 0;
    }
    proto::Instantiate message;
    message.viewId = viewId;
    message.templateName = templateName;
    message.position = {position.x, position.y, position.z};
    const Quat q = rotation.normalized();
    message.rotation = {q.x, q.y, q.z, q.w};
    // The view is recorded only after the message was accepted for sending, so a refused one
    // leaves no entry behind.
    if (!sendMessage(proto::MsgType::Instantiate, message)) return 0;
    LocalView& view = m_views[viewId];
    view.info = ViewInfo{viewId, m_room.localActor, templateName, position, q};
    view.created = false;
    return viewId;
}

// Only asks the server. The view and its handlers stay until the Destroyed message comes back,
// which raises viewDestroyed here too.
bool RoomClient::destroy(int viewId) {
    if (m_state != ClientState::InRoom || !isMine(viewId)) {
        Log::warning(std::string(kTag) + "destroy of " + viewText(viewId) + " refused: not a view of this player");
        return false;
    }
    proto::Destroy message;
    message.viewId = viewId;
    return sendMessage(proto::MsgType::Destroy, message);
}

// Makes a view that is part of the scene known under a fixed number. Registering it again keeps
// its observers.
bool RoomClient::registerSceneView(int viewId) {
    if (viewId < 1 || viewId >= proto::kViewsPerActor) {
        Log::error(std::string(kTag) + "Scene view numbers are 1.." + std::to_string(proto::kViewsPerActor - 1));
        return false;
    }
    LocalView& view = m_views[viewId];
    view.info.viewId = viewId;
    view.info.owner = 0;
    // No server message will confirm a scene view, so it counts as created from the start.
    view.created = true;
    return true;
}

bool RoomClient::hasView(int viewId) const { return m_views.find(viewId) != m_views.end(); }

const ViewInfo* RoomClient::findView(int viewId) const {
    auto it = m_views.find(viewId);
    return it == m_views.end() ? nullptr : &it->second.info;
}

bool RoomClient::isMine(int viewId) const {
    const ViewInfo* view = findView(viewId);
    // Owner 0 is ruled out explicitly, so a scene view is nobody's even if localActor is 0.
    return view && view->owner != 0 && view->owner == m_room.localActor;
}

// 0 stands both for a scene view and for an unknown one; hasView() tells them apart.
int RoomClient::ownerOf(int viewId) const {
    const ViewInfo* view = findView(viewId);
    return view ? view->owner : 0;
}

// Only sends the call; no handler is run from here, whatever the target. The view may still be
// unconfirmed, so a call can directly follow instantiate().
bool RoomClient::rpc(int viewId, const std::string& method, RpcTarget target, NetValues args) {
    if (m_state != ClientState::InRoom) {
        Log::warning(std::string(kTag) + "Remote call " + method + " not sent: not in a room");
        return false;
    }
    if (!hasView(viewId)) {
        Log::warning(std::string(kTag) + "Remote call " + method + " not sent: unknown " + viewText(viewId));
        return false;
    }
    proto::Rpc message;
    message.viewId = viewId;
    message.target = target;
    message.method = method;
    message.args = std::move(args);
    return sendMessage(proto::MsgType::Rpc, message);
}

bool RoomClient::removeBufferedRpcs(int viewId, const std::string& method) {
    if (m_state != ClientState::InRoom) return false;
    proto::RemoveRpcs message;
    message.viewId = viewId;
    message.method = method;
    return sendMessage(proto::MsgType::RemoveRpcs, message);
}

void RoomClient::addRpcHandler(int viewId, const std::string& method, std::vector<NetType> parameters,
                               RpcHandler handler) {
    // Replaces an earlier handler for the same method. The view need not exist yet, unlike for
    // addObserver().
    m_handlers[viewId][method] = HandlerEntry{std::move(parameters), std::move(handler)};
    auto view = m_views.find(viewId);
    if (view == m_views.end() || view->second.pendingCalls.empty()) return;
    // Deliver what waited for this method, in the order it came.
    std::vector<proto::Rpc> waiting;
    // Matching calls are taken out before any is run, because a handler may destroy the view or
    // add handlers and so change this list.
    auto& pending = view->second.pendingCalls;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->method == method) {
            waiting.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    // The handler is looked up anew for each call. If an earlier call removed it, the later ones
    // go back to waiting.
    for (const proto::Rpc& call : waiting) onRpc(call);
}

void RoomClient::removeRpcHandlers(int viewId) { m_handlers.erase(viewId); }

// The view must be known first, through instantiate(), Created or registerSceneView(). The order
// of adding decides the order in which stream values are written and read.
void RoomClient::addObserver(int viewId, Observer observer) {
    auto it = m_views.find(viewId);
    if (it == m_views.end()) {
        Log::warning(std::string(kTag) + "Observer for unknown " + viewText(viewId) + " ignored");
        return;
    }
    it->second.observers.push_back(std::move(observer));
}

void RoomClient::removeObservers(int viewId) {
    auto it = m_views.find(viewId);
    if (it != m_views.end()) it->second.observers.clear();
}

// Frames above the size limit are refused, not split. They go unreliably on a channel of their
// own, since sound that arrives late is of no use.
bool RoomClient::sendVoice(const std::vector<uint8_t>& frame) {
    if (m_state != ClientState::InRoom || frame.size() > proto::kMaxVoiceBytes) return false;
    proto::Voice message;
    message.frame = frame;
    return sendMessage(proto::MsgType::Voice, message, proto::kVoice, false);
}

// Sends bytes the caller has already encoded. The type byte must be a client message from
// MarketIdentify upward, so lobby and room requests with lower types cannot bypass the state
// checks above.
bool RoomClient::sendMarket(const std::vector<uint8_t>& packet) {
    if (packet.empty() || packet[0] < static_cast<uint8_t>(proto::MsgType::MarketIdentify) ||
        !proto::isClientMessage(packet[0]) || packet.size() > proto::kMaxPacketBytes || !m_transport ||
        !m_transport->peer || !m_transport->welcomed)
        return false;
    // Goes straight to ENet, so the added latency does not apply to these packets.
    return netdetail::send(m_transport->peer, proto::kReliable, packet.data(), packet.size(), true);
}

// Starts the load and holds room messages until it finishes, so that they act on the new scene and
// not on the old one. service() lifts the hold and replays them in order.
std::shared_ptr<AsyncSceneLoad> RoomClient::loadScene(const std::string& name) {
    m_sceneLoad = Scenes::loadAsync(name);
    // If no load was started, or it is done already, nothing is held; otherwise the hold would
    // have nothing to wait for.
    m_holdRoomMessages = m_sceneLoad != nullptr && !m_sceneLoad->isDone();
    return m_sceneLoad;
}

// 1 also when no load was ever started, so a progress bar reads as complete.
float RoomClient::levelLoadingProgress() const {
    if (!m_sceneLoad || m_sceneLoad->isDone()) return 1.0f;
    return m_sceneLoad->progress();
}

} // namespace platform
