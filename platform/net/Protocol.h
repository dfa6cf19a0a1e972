#pragma once
// The room service's messages, shared by the client layer and the server.
//
// A packet is one message: a type byte, then the body written by the
// message's serialize function. Client-to-server and server-to-client types
// are disjoint; each end accepts only its own. Where a server message
// repeats a client one (a remote call, a stream, a creation) the body is the
// same struct and the server overwrites its sender field with the true
// sender before relaying: a client cannot speak for anyone else.
//
// Channels: kReliable (ordered: connection, lobby, rooms, creations,
// destructions, remote calls, removals), kStream (unreliable sequenced state
// stream), kVoice (unreliable, kept for voice frames).
//
// Times are seconds on the server's clock (double); view numbers are
// actor * kViewsPerActor + n with n in 1..kViewsPerActor-1, so every actor
// allocates its own; numbers below kViewsPerActor are scene views.

#include "platform/net/NetValue.h"
#include "platform/net/Wire.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::proto {

constexpr uint32_t kProtocolVersion = 2; // 2: the full room list comes in pages

enum Channel : uint8_t { kReliable = 0, kStream = 1, kVoice = 2, kChannelCount = 3 };

// Data of the transport's disconnect notice.
constexpr uint32_t kDisconnectRefused = 1;       // the hello was refused (a Refused message came first)
constexpr uint32_t kDisconnectServerClosing = 2; // the server shuts down

// Limits every decoder enforces (bytes or counts).
constexpr size_t kMaxPacketBytes = 8192;
constexpr size_t kMaxAppVersionLength = 32;
constexpr size_t kMaxNameLength = 32;      // nicknames and room names
constexpr size_t kMaxMessageLength = 256;  // refusal and failure texts
constexpr size_t kMaxTemplateLength = 128;
constexpr size_t kMaxMethodLength = 64;
constexpr size_t kMaxStringValueLength = 1024;
constexpr size_t kMaxArgs = 16;
constexpr size_t kMaxStreamViews = 64;
constexpr size_t kMaxStreamValues = 256; // per view
constexpr size_t kMaxPolicyMethods = 32;
constexpr size_t kMaxListedRooms = 1000;
constexpr size_t kMaxRoomPlayers = 64;
constexpr size_t kMaxVoiceBytes = 1024;
constexpr int32_t kMaxActor = 2'000'000;
constexpr int32_t kViewsPerActor = 1000;
constexpr int32_t kMaxViewId = (kMaxActor + 1) * kViewsPerActor - 1;

enum class MsgType : uint8_t {
    // client -> server
    Hello = 1,
    TimeRequest,
    JoinLobby,
    LeaveLobby,
    CreateRoom,
    JoinRoom,
    JoinOrCreateRoom,
    JoinRandomRoom,
    LeaveRoom,
    SetNickname,
    Instantiate,
    Destroy,
    Rpc,
    RemoveRpcs,
    Stream,
    Voice,
    MarketIdentify,
    MarketList,
    MarketClose,
    MarketBuy,
    MarketConfirm,
    MarketAbort,
    MarketQuery,
    LastClient = MarketQuery,
    // server -> client
    Welcome = 64,
    Refused,
    TimeReply,
    LobbyJoined,
    LobbyLeft,
    RoomList,
    LobbyStats,
    RoomJoined,
    OperationFailed,
    RoomLeft,
    PlayerEntered,
    PlayerLeft,
    PlayerNickname,
    Created,
    Destroyed,
    RpcEvent,
    StreamEvent,
    VoiceEvent,
    MarketListed,
    MarketClosed,
    MarketHalf,
    MarketRefused,
    MarketPending,
    LastServer = MarketPending,
};
const char* toString(MsgType type);

// A name or version a peer may send: 1..maxLength bytes of valid UTF-8, not only
// spaces, with no control character (C0, DEL, C1) and no bidirectional embedding,
// override or isolate, which would let it rewrite how the text around it reads.
bool validText(const std::string& text, size_t maxLength);
// Text from a peer made safe for one log line: control characters and bytes
// that are not UTF-8 become \n, \t or \xNN escapes, backslashes are doubled.
std::string printable(const std::string& text);

inline bool isClientMessage(uint8_t t) { return t >= 1 && t <= static_cast<uint8_t>(MsgType::LastClient); }
inline bool isServerMessage(uint8_t t) {
    return t >= static_cast<uint8_t>(MsgType::Welcome) && t <= static_cast<uint8_t>(MsgType::LastServer);
}

// Why the server refused a connection.
enum class RefuseCode : uint8_t { ServiceFull = 1, ProtocolMismatch = 2, BadHello = 3 };

// Why a room operation failed.
enum class RoomError : int16_t {
    AlreadyExists = 1,
    NotFound = 2,
    Full = 3,
    Closed = 4,
    NoMatch = 5,
    InvalidRequest = 6,
    NotAllowed = 7, // not in the lobby's master state (already in a room)
};
const char* toString(RoomError code);

enum class RpcTarget : uint8_t { All = 0, AllBuffered = 1, Owner = 2 };

// ---- bodies ------------------------------------------------------------------

struct Empty {
    template <class S>
    bool serialize(S&) {
        return true;
    }
};

struct Hello {
    uint32_t protocol = kProtocolVersion;
    std::string appVersion;
    std::string nickname;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, protocol, 0, UINT32_MAX) && serializeString(s, appVersion, kMaxAppVersionLength) &&
               serializeString(s, nickname, kMaxNameLength);
    }
};

struct Welcome {
    double serverTime = 0.0;
    template <class S>
    bool serialize(S& s) {
        return serializeDouble(s, serverTime);
    }
};

struct Refused {
    RefuseCode code = RefuseCode::ServiceFull;
    std::string message;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, code, 1, 3) && serializeString(s, message, kMaxMessageLength);
    }
};

struct TimeSync {
    double clientTime = 0.0; // the asker's clock, echoed
    double serverTime = 0.0; // filled by the server
    template <class S>
    bool serialize(S& s) {
        return serializeDouble(s, clientTime) && serializeDouble(s, serverTime);
    }
};

struct RoomOptions {
    bool visible = true;
    bool open = true;
    int32_t maxPlayers = 4;
    std::vector<std::string> ownerOnlyMethods;     // calls only a view's owner may send
    std::vector<std::string> removableByAnyone;    // buffered calls anyone may remove
    template <class S>
    bool serialize(S& s) {
        auto method = [](S& st, std::string& m) { return serializeString(st, m, kMaxMethodLength); };
        return serializeBool(s, visible) && serializeBool(s, open) &&
               serializeInt(s, maxPlayers, 1, static_cast<int64_t>(kMaxRoomPlayers)) &&
               serializeList(s, ownerOnlyMethods, kMaxPolicyMethods, method) &&
               serializeList(s, removableByAnyone, kMaxPolicyMethods, method);
    }
};

// CreateRoom, JoinRoom, JoinOrCreateRoom, JoinRandomRoom (the name is empty for a random join).
struct RoomRequest {
    std::string name;
    RoomOptions options;
    template <class S>
    bool serialize(S& s) {
        return serializeString(s, name, kMaxNameLength) && options.serialize(s);
    }
};

struct RoomEntry {
    std::string name;
    int32_t playerCount = 0;
    int32_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    bool removed = false; // a delta entry for a room that is gone
    template <class S>
    bool serialize(S& s) {
        return serializeString(s, name, kMaxNameLength) &&
               serializeInt(s, playerCount, 0, static_cast<int64_t>(kMaxRoomPlayers)) &&
               serializeInt(s, maxPlayers, 0, static_cast<int64_t>(kMaxRoomPlayers)) && serializeBool(s, open) &&
               serializeBool(s, visible) && serializeBool(s, removed);
    }
};

// The full list may take several packets: every page but the last has `more` set.
struct RoomList {
    bool full = false; // the whole list (on joining the lobby) rather than a delta
    bool more = false; // a page of the full list, another page follows
    std::vector<RoomEntry> rooms;
    template <class S>
    bool serialize(S& s) {
        return serializeBool(s, full) && serializeBool(s, more) &&
               serializeList(s, rooms, kMaxListedRooms, [](S& st, RoomEntry& e) { return e.serialize(st); });
    }
};

struct LobbyStats {
    int32_t playersOnline = 0;
    int32_t rooms = 0;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, playersOnline, 0, INT32_MAX) && serializeInt(s, rooms, 0, INT32_MAX);
    }
};

// PlayerEntered, PlayerLeft, PlayerNickname; SetNickname uses only the name.
struct PlayerEntry {
    int32_t actor = 0;
    std::string nickname;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, actor, 0, kMaxActor) && serializeString(s, nickname, kMaxNameLength);
    }
};

struct RoomJoined {
    std::string name;
    bool created = false;
    int32_t localActor = 0;
    int32_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    std::vector<PlayerEntry> players; // everyone in the room, the local player included, by actor
    template <class S>
    bool serialize(S& s) {
        return serializeString(s, name, kMaxNameLength) && serializeBool(s, created) &&
               serializeInt(s, localActor, 1, kMaxActor) &&
               serializeInt(s, maxPlayers, 1, static_cast<int64_t>(kMaxRoomPlayers)) && serializeBool(s, open) &&
               serializeBool(s, visible) &&
               serializeList(s, players, kMaxRoomPlayers, [](S& st, PlayerEntry& p) { return p.serialize(st); });
    }
};

struct OperationFailed {
    MsgType operation = MsgType::CreateRoom;
    RoomError code = RoomError::InvalidRequest;
    std::string message;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, operation, 1, static_cast<int64_t>(MsgType::LastClient)) &&
               serializeInt(s, code, 1, 7) && serializeString(s, message, kMaxMessageLength);
    }
};

// Instantiate (client) and Created (server).
struct Instantiate {
    int32_t viewId = 0;
    int32_t owner = 0; // stamped by the server
    std::string templateName;
    std::array<float, 3> position{};
    std::array<float, 4> rotation{0, 0, 0, 1};
    template <class S>
    bool serialize(S& s) {
        bool ok = serializeInt(s, viewId, kViewsPerActor, kMaxViewId) && serializeInt(s, owner, 0, kMaxActor) &&
                  serializeString(s, templateName, kMaxTemplateLength);
        for (float& f : position) ok = ok && serializeFloat(s, f);
        for (float& f : rotation) ok = ok && serializeFloat(s, f);
        return ok;
    }
};

// Destroy (client) and Destroyed (server).
struct Destroy {
    int32_t viewId = 0;
    int32_t sender = 0; // stamped by the server
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, viewId, 1, kMaxViewId) && serializeInt(s, sender, 0, kMaxActor);
    }
};

// Rpc (client) and RpcEvent (server).
struct Rpc {
    int32_t sender = 0; // stamped by the server
    int32_t viewId = 0;
    RpcTarget target = RpcTarget::All;
    std::string method;
    NetValues args;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, sender, 0, kMaxActor) && serializeInt(s, viewId, 1, kMaxViewId) &&
               serializeInt(s, target, 0, 2) && serializeString(s, method, kMaxMethodLength) &&
               serializeList(s, args, kMaxArgs,
                             [](S& st, NetValue& v) { return v.serialize(st, kMaxStringValueLength); });
    }
};

struct RemoveRpcs {
    int32_t viewId = 0;
    std::string method;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, viewId, 1, kMaxViewId) && serializeString(s, method, kMaxMethodLength);
    }
};

struct ViewState {
    int32_t viewId = 0;
    NetValues values; // the view's observed components, in their order
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, viewId, 1, kMaxViewId) &&
               serializeList(s, values, kMaxStreamValues,
                             [](S& st, NetValue& v) { return v.serialize(st, kMaxNameLength); });
    }
};

// Stream (client) and StreamEvent (server).
struct Stream {
    int32_t sender = 0;   // stamped by the server
    double sentTime = 0;  // the sender's synchronised server time, s
    uint32_t sequence = 0; // grows by one per message of a sender
    std::vector<ViewState> views;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, sender, 0, kMaxActor) && serializeDouble(s, sentTime) &&
               serializeInt(s, sequence, 0, UINT32_MAX) &&
               serializeList(s, views, kMaxStreamViews, [](S& st, ViewState& v) { return v.serialize(st); });
    }
};

// Voice (client) and VoiceEvent (server).
struct Voice {
    int32_t sender = 0; // stamped by the server
    std::vector<uint8_t> frame;
    template <class S>
    bool serialize(S& s) {
        return serializeInt(s, sender, 0, kMaxActor) && serializeBlock(s, frame, kMaxVoiceBytes);
    }
};

// ---- packets -------------------------------------------------------------------

template <class M>
std::vector<uint8_t> encode(MsgType type, const M& message) {
    std::vector<uint8_t> out;
    MeasureStream measure;
    const_cast<M&>(message).serialize(measure);
    out.reserve(1 + measure.size());
    out.push_back(static_cast<uint8_t>(type));
    WriteStream w(out);
    if (!const_cast<M&>(message).serialize(w)) out.clear(); // a value out of range: nothing to send
    return out;
}

// The body of a packet whose type byte was already read; trailing bytes fail too.
template <class M>
bool decode(const uint8_t* packet, size_t size, M& message) {
    if (size < 1) return false;
    ReadStream r(packet + 1, size - 1);
    return message.serialize(r) && r.atEnd();
}

template <class M>
size_t measure(const M& message) {
    MeasureStream m;
    const_cast<M&>(message).serialize(m);
    return 1 + m.size();
}

// Writes the server's type and the true sender into a client's Rpc, Stream or Voice packet in
// place (already decoded or checked, so exactly one message): the sender field opens the body
// and is always 4 bytes. The same bytes as encoding the stamped message, without encoding it
// again. False, nothing written, for a packet too short to hold it.
inline bool stampSender(uint8_t* packet, size_t size, MsgType type, int32_t sender) {
    if (size < 5) return false;
    packet[0] = static_cast<uint8_t>(type);
    const uint32_t encoded = static_cast<uint32_t>(sender); // the field's range starts at 0
    for (size_t i = 0; i < 4; ++i) packet[1 + i] = static_cast<uint8_t>(encoded >> (8 * i));
    return true;
}

// Checks a Stream packet exactly as decode<Stream> does, without keeping what it carries (the
// server relays the bytes as they came, so it needs only the view ids); `view` hears each view's
// id in order. False when decode would fail.
template <class F>
bool scanStream(const uint8_t* packet, size_t size, F&& view) {
    if (size < 1) return false;
    ReadStream r(packet + 1, size - 1);
    int32_t sender = 0;
    double sentTime = 0;
    uint32_t sequence = 0, views = 0;
    if (!serializeInt(r, sender, 0, kMaxActor) || !serializeDouble(r, sentTime) ||
        !serializeInt(r, sequence, 0, UINT32_MAX) || !serializeInt(r, views, 0, kMaxStreamViews) ||
        views > r.remaining())
        return false;
    for (uint32_t i = 0; i < views; ++i) {
        int32_t viewId = 0;
        uint32_t values = 0;
        if (!serializeInt(r, viewId, 1, kMaxViewId) || !serializeInt(r, values, 0, kMaxStreamValues) ||
            values > r.remaining())
            return false;
        for (uint32_t k = 0; k < values; ++k) {
            NetValue value;
            if (!value.serialize(r, kMaxNameLength)) return false;
        }
        view(viewId);
    }
    return r.atEnd();
}

// The full room list as RoomList packets of at most kMaxPacketBytes each (one,
// empty, for no rooms): every page but the last has `more` set.
std::vector<std::vector<uint8_t>> encodeRoomListPages(const std::vector<RoomEntry>& rooms);

} // namespace platform::proto
