#pragma once
// Client of our room service (apps/roomserver), on ENet over UDP.
//
// Model. A client connects to one region's server with an application
// version (players of different versions never meet) and a nickname. Once
// the server has welcomed it, the client is "connected to master": it may
// join the lobby (full room list, then deltas; lobby statistics pushed on
// joining and every few seconds) and create or join rooms. In a room every
// player has an actor number (from 1, growing, never reused in that room).
// Leaving a room brings the client back to the master state, which raises
// connectedToMaster again.
//
// Networked objects are views: a view number names the same object on every
// player. A created view (instantiate) belongs to its creator, carries a
// template name and a pose, and is announced to everyone, late joiners
// included; scene views (numbers below proto::kViewsPerActor) are registered
// locally with the same number on every player and belong to nobody.
// Remote calls name a view and a method with typed arguments (int, float,
// bool, string) and go to all players (optionally kept for later joiners)
// or to the view's owner. The state stream carries, about 30 times a
// second, the values each owned view's observers write; receivers read them
// in the same order and drop stale messages.
//
// Asynchronous: no operation completes inside its call. Every event and
// remote call is dispatched from service(), called once a frame on the main
// thread. Handles are numbers (view numbers, actor numbers), never pointers:
// a destroyed view simply no longer resolves.
//
// Units: times in seconds on the server's clock (serverTime()), round-trip
// time in milliseconds, positions in metres.

#include "platform/core/Event.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/net/NetValue.h"
#include "platform/net/Protocol.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AsyncSceneLoad;
class NetworkRegions;

namespace netdetail {
struct ClientTransport;
}

using proto::RoomError;
using proto::RoomOptions;
using proto::RpcTarget;

enum class ClientState { Disconnected, Connecting, ConnectedToMaster, JoiningLobby, InLobby, JoiningRoom, InRoom, LeavingRoom };
const char* toString(ClientState state);

enum class DisconnectCause {
    None,
    ClientRequest,     // disconnect() or a region change
    ConnectFailed,     // the server did not answer the connection
    Timeout,           // the connection was lost
    ServerClosed,      // the server ended the connection
    ServiceFull,       // refused: the server holds its maximum of players
    ProtocolMismatch,  // refused: another protocol version
    InvalidRegion,     // the region is not in the regions asset
};
const char* toString(DisconnectCause cause);

struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    bool removed = false; // in a delta: the room is gone from the list
};

struct LobbyStatistics {
    int playersOnline = 0; // players connected with this application version
    int rooms = 0;         // rooms of this application version
};

struct Player {
    int actor = 0;
    std::string nickname;
    bool isLocal = false;
};

struct ViewInfo {
    int viewId = 0;
    int owner = 0; // actor number; 0 for a scene view
    std::string templateName;
    Vec3 position;
    Quat rotation = Quat::identity();
};

struct RpcCall {
    int sender = 0; // true sender's actor number, stamped by the server
    int viewId = 0;
    const std::string* method = nullptr;
    const NetValues* args = nullptr;
};

struct StreamInfo {
    int sender = 0;
    double sentServerTime = 0.0; // s, the sender's synchronised clock when it wrote the message
};

// The values of one view in one stream message: the owner writes them, every
// other player reads them back in the same order with the same types.
class NetStream {
public:
    static NetStream writer();
    static NetStream reader(const NetValues& values);

    bool isWriting() const { return m_writing; }
    // Writes v, or reads into v; false (and v untouched) once the values ran
    // out or one had another type, after which every later read fails too.
    bool serialize(float& v);
    bool serialize(int32_t& v);
    bool serialize(bool& v);
    bool ok() const { return m_ok; }
    size_t count() const { return m_values.size(); }
    const NetValues& values() const { return m_values; }

private:
    template <class T>
    bool serializeValue(T& v);
    bool m_writing = true;
    bool m_ok = true;
    size_t m_read = 0;
    NetValues m_values;
};

class RoomClient {
public:
    RoomClient();
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // ---- settings (before connecting) ------------------------------------------
    std::string appVersion = "1";
    const NetworkRegions* regions = nullptr; // region addresses; none: NetworkRegions::instance()
    int sendRate = 30;          // stream messages per second
    int serializationRate = 30; // stream writes per second (one message each)
    // Tests of play over a slow link: every packet this client sends, and every
    // one it receives, waits this long first (s), in order.
    double addedLatency = 0.0;

    // ---- connection ------------------------------------------------------------
    // Starts connecting to a region of NetworkRegions; false (logged) for an
    // unknown region or when already connected or connecting.
    bool connect(const std::string& region);
    // Starts connecting to an explicit server address.
    bool connectTo(const std::string& host, uint16_t port, const std::string& regionName = "");
    // Drops any connection (or attempt) and connects to that region.
    bool changeRegion(const std::string& region);
    void disconnect();
    // Network I/O and dispatch of every event and remote call; once a frame.
    void service();
    // Sends the clock request at the start of a frame instead, so that the
    // service() later in the same frame reads its reply: the ping then
    // measures the link rather than the time a frame takes to draw.
    void beginFrame();

    ClientState state() const { return m_state; }
    bool isConnected() const { return m_state != ClientState::Disconnected && m_state != ClientState::Connecting; }
    bool isConnectedAndReady() const;
    bool inLobby() const { return m_state == ClientState::InLobby; }
    bool inRoom() const { return m_state == ClientState::InRoom; }
    const std::string& region() const { return m_region; }
    int roundTripTime() const; // ms, smoothed; 0 before the first sample
    // Server clock in seconds, synchronised; 0 while not connected.
    double serverTime() const;
    // The server clock as this frame began, in the service() that follows a
    // beginFrame(); serverTime() otherwise. A frame's poses are stamped and
    // aged with it, so the time the frame took before its service is not
    // counted as the stream's age.
    double frameServerTime() const;

    // ---- lobby -----------------------------------------------------------------
    bool joinLobby();
    bool leaveLobby();
    const LobbyStatistics& lobbyStatistics() const { return m_lobbyStats; }

    // ---- rooms -----------------------------------------------------------------
    bool createRoom(const std::string& name, const RoomOptions& options = {});
    bool joinRoom(const std::string& name);
    bool joinOrCreateRoom(const std::string& name, const RoomOptions& options = {});
    bool joinRandomRoom();
    bool leaveRoom();

    const std::string& roomName() const { return m_room.name; }
    int roomMaxPlayers() const { return m_room.maxPlayers; }
    int localActor() const { return m_room.localActor; }
    // Players of the room by actor number, the local player included.
    std::vector<Player> players() const;
    const Player* findPlayer(int actor) const;

    // Set at any time; propagated to the room.
    void setNickname(const std::string& nickname);
    const std::string& nickname() const { return m_nickname; }

    // ---- views -----------------------------------------------------------------
    // Creates a view owned by the local player; its number at once, 0 (logged)
    // when not in a room. The creation event reaches every player, this one too.
    int instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation);
    // Destroys a view of the local player for everyone.
    bool destroy(int viewId);
    // A scene view (1 .. kViewsPerActor-1), the same number on every player.
    bool registerSceneView(int viewId);
    bool hasView(int viewId) const;
    const ViewInfo* findView(int viewId) const;
    bool isMine(int viewId) const;
    int ownerOf(int viewId) const; // 0 for none or a scene view

    // ---- remote calls ------------------------------------------------------------
    bool rpc(int viewId, const std::string& method, RpcTarget target, NetValues args = {});
    // Drops the room's buffered calls of that view and method.
    bool removeBufferedRpcs(int viewId, const std::string& method);
    // A handler with its parameter types; calls whose arguments differ are dropped (logged).
    // Calls to a created view that came before any handler of their method
    // (at most kMaxPendingCalls per view) are delivered when it is added.
    using RpcHandler = std::function<void(const RpcCall&)>;
    void addRpcHandler(int viewId, const std::string& method, std::vector<NetType> parameters, RpcHandler handler);
    void removeRpcHandlers(int viewId);

    // ---- state stream --------------------------------------------------------------
    // Observers of a view, in order: on the owner they write, elsewhere they read.
    using Observer = std::function<void(NetStream&, const StreamInfo&)>;
    void addObserver(int viewId, Observer observer);
    void removeObservers(int viewId);

    // ---- voice -----------------------------------------------------------------
    bool sendVoice(const std::vector<uint8_t>& frame);

    // ---- car market (MarketClient speaks it) ------------------------------------------
    // A market message (MarketMessages.h), reliable; false when not connected.
    bool sendMarket(const std::vector<uint8_t>& packet);

    // ---- scene loads -------------------------------------------------------------
    // Loads a scene; room messages arriving meanwhile are held and delivered
    // once the new scene is active.
    std::shared_ptr<AsyncSceneLoad> loadScene(const std::string& name);
    float levelLoadingProgress() const; // 0..1; 1 when no load is running
    bool holdingMessages() const { return m_holdRoomMessages; }

    // ---- events (raised from service) -------------------------------------------
    Event<> connectedToMaster;
    Event<DisconnectCause> disconnected;
    Event<const std::string&> authenticationFailed; // message, e.g. containing "MaxCcuReached"
    Event<> joinedLobby;
    Event<> leftLobby;
    Event<const std::vector<RoomInfo>&> roomListUpdate;
    Event<const LobbyStatistics&> lobbyStatisticsUpdate;
    Event<> createdRoom;
    Event<int, const std::string&> createRoomFailed; // code (RoomError), message
    Event<int, const std::string&> joinRoomFailed;
    Event<int, const std::string&> joinRandomFailed;
    Event<> joinedRoom;
    Event<> leftRoom;
    Event<const Player&> playerEntered;
    Event<const Player&> playerLeft;
    Event<const Player&> nicknameChanged;
    Event<const ViewInfo&> viewCreated;
    Event<int> viewDestroyed; // view number
    Event<int, const std::vector<uint8_t>&> voiceReceived; // sender, frame
    // The market's messages as they came; listings and closings are room messages.
    Event<const std::vector<uint8_t>&> marketReceived;

private:
    struct RoomState {
        std::string name;
        int maxPlayers = 0;
        int localActor = 0;
        std::map<int, Player> players;
    };
    struct LocalView {
        ViewInfo info;
        bool created = false; // announced by the server (scene views: registered)
        std::vector<Observer> observers;
        uint32_t lastSequence = 0;
        bool hasSequence = false;
        int lastSender = 0;
        std::vector<proto::Rpc> pendingCalls; // arrived before their method had a handler
    };
    static constexpr size_t kMaxPendingCalls = 64;
    struct HandlerEntry {
        std::vector<NetType> parameters;
        RpcHandler handler;
    };

    bool startConnect(const std::string& host, uint16_t port, const std::string& regionName);
    void closeTransport();
    void dropConnection(DisconnectCause cause);
    void handlePacket(const uint8_t* data, size_t size);
    void dispatchRoomMessage(const std::vector<uint8_t>& packet);
    bool isRoomMessage(proto::MsgType type) const;
    void onRoomJoined(const proto::RoomJoined& joined);
    void clearRoom();
    void onRpc(const proto::Rpc& call);
    void onStream(const proto::Stream& stream);
    void writeStream();
    bool requestTime(); // true when a request went out
    bool m_timeAtFrameStart = false; // beginFrame sends the clock requests
    bool m_clockReplyDue = false;    // sent by this frame's beginFrame, not yet answered
    bool m_frameBegun = false;       // beginFrame ran and its service() has not ended
    double m_frameStartTime = 0.0;   // local time, s, at the last beginFrame
    bool sendReliable(proto::MsgType type, const std::vector<uint8_t>& bytes);
    template <class M>
    bool sendMessage(proto::MsgType type, const M& message, uint8_t channel = proto::kReliable, bool reliable = true);
    bool requireMaster(const char* operation) const;
    bool roomRequest(proto::MsgType type, const std::string& name, const RoomOptions& options, const char* operation);
    double localTime() const;

    struct DelayedPacket {
        double due = 0.0; // local time, s
        uint8_t channel = 0;
        bool reliable = true;
        std::vector<uint8_t> bytes;
    };
    void releaseDelayedPackets();
    std::deque<DelayedPacket> m_delayedIn, m_delayedOut;

    std::unique_ptr<netdetail::ClientTransport> m_transport;
    ClientState m_state = ClientState::Disconnected;
    std::string m_region;
    std::string m_nickname = "Player";
    bool m_inLobbyBeforeRoom = false;

    // Clock: offset of the sample with the shortest round trip among the recent ones.
    double m_clockOffset = 0.0; // server time - local time, s
    double m_bestRoundTrip = 1e9;
    double m_smoothedRoundTrip = 0.0; // s
    double m_nextTimeRequest = 0.0;
    double m_connectDeadline = 0.0; // local time, s
    int m_timeSamples = 0;

    LobbyStatistics m_lobbyStats;
    std::vector<RoomInfo> m_roomListPages; // the full list's pages so far
    RoomState m_room;
    std::map<int, LocalView> m_views;
    std::map<int, std::map<std::string, HandlerEntry>> m_handlers;
    int m_nextViewSerial = 1;
    uint32_t m_streamSequence = 0;
    double m_nextStreamWrite = 0.0;

    bool m_holdRoomMessages = false;
    std::deque<std::vector<uint8_t>> m_heldMessages;
    std::shared_ptr<AsyncSceneLoad> m_sceneLoad;
};

} // namespace platform
