#pragma once
// The networked view of one object as game code sees it, whatever carries it.
//
//   viewId()     the view's number in the room (> 0 once the room service
//                assigned one; 0 offline or before)
//   isMine()     the local player owns the object (always true offline)
//   inRoom()     the local player is in a room, so calls reach other players
//   ownerActor() the owner's actor number (0 offline or for a scene view)
//   rpc(method, target, args)      a remote call by method name; All and
//                AllBuffered reach every player (this one too), Owner only the
//                owner; AllBuffered is kept by the room and replayed to players
//                who join later, in order
//   removeBufferedRpcs(method)     drops this view's buffered calls of method
//   addRpcHandler(method, types, handler)  runs handler for each arriving call
//                whose arguments have exactly these types (others are dropped
//                and logged); the handler sees the true sender
//   addObserver(observer)          the state stream hook: on the owner it
//                writes, elsewhere it reads (declared here; carried by the
//                room implementation)
//
// Implementations: OfflineView (below) runs every call locally at once and
// sends nothing; RecordingView (below) keeps every call for tests and
// delivers calls given to it; the room client's view sends through the room.

#include "platform/net/NetValue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NetStream;
struct StreamInfo;

enum class NetTarget { All, AllBuffered, Owner };

// One arriving remote call.
struct NetCall {
    int sender = 0; // actor number of the true sender (0 offline)
    std::string method;
    NetValues args;
};

class NetworkedView {
public:
    using Handler = std::function<void(const NetCall&)>;
    using Observer = std::function<void(NetStream&, const StreamInfo&)>;

    virtual ~NetworkedView() = default;

    virtual int viewId() const = 0;
    virtual bool isMine() const = 0;
    virtual bool inRoom() const = 0;
    virtual int ownerActor() const = 0;

    // False when the call could not be sent (logged by the implementation).
    virtual bool rpc(const std::string& method, NetTarget target, NetValues args = {}) = 0;
    virtual bool removeBufferedRpcs(const std::string& method) = 0;
    void addRpcHandler(const std::string& method, std::vector<NetType> parameters, Handler handler);
    virtual void addObserver(Observer /*observer*/) {}
    // The room's synchronised clock, s (0 without a room).
    virtual double serverTime() const { return 0.0; }
    // Nickname of the owner ("" offline or for a scene view).
    virtual std::string ownerNickname() const { return ""; }
    // Stream messages and writes per second, for the whole client.
    virtual void setStreamRates(int /*sendRate*/, int /*serializationRate*/) {}

    // Runs the handler of call.method when the arguments match its types;
    // false (logged) for an unknown method or other arguments.
    bool deliver(const NetCall& call) const;

protected:
    // Told of each handler as it is added (the room view registers the method with its client).
    virtual void onHandlerAdded(const std::string& /*method*/, const std::vector<NetType>& /*parameters*/) {}

private:
    struct Entry {
        std::string method;
        std::vector<NetType> parameters;
        Handler handler;
    };
    std::vector<Entry> m_handlers;
};

// No room: every call runs here at once, nothing is sent or buffered.
class OfflineView final : public NetworkedView {
public:
    int viewId() const override { return 0; }
    bool isMine() const override { return true; }
    bool inRoom() const override { return false; }
    int ownerActor() const override { return 0; }
    bool rpc(const std::string& method, NetTarget target, NetValues args = {}) override;
    bool removeBufferedRpcs(const std::string&) override { return true; }
};

// For tests: records every call and buffer removal; deliver() plays a call
// arriving from another player.
class RecordingView final : public NetworkedView {
public:
    struct Sent {
        std::string method;
        NetTarget target;
        NetValues args;
    };

    int id = 1001;
    bool mine = true;
    bool room = true;
    int owner = 1;
    double time = 0.0;
    std::string ownerName;
    std::vector<Observer> observers;
    std::vector<Sent> sent;
    std::vector<std::string> removed;

    int viewId() const override { return id; }
    bool isMine() const override { return mine; }
    bool inRoom() const override { return room; }
    int ownerActor() const override { return owner; }
    bool rpc(const std::string& method, NetTarget target, NetValues args = {}) override;
    bool removeBufferedRpcs(const std::string& method) override;
    void addObserver(Observer observer) override { observers.push_back(std::move(observer)); }
    double serverTime() const override { return time; }
    std::string ownerNickname() const override { return ownerName; }
};

} // namespace platform

#include "platform/core/Component.h"

namespace platform {

// Carries the networked view of an object (a networked car's root); parts of
// the object find it among their parents. Without one they are offline.
class NetworkedObject : public Component {
    PLATFORM_COMPONENT(NetworkedObject)
public:
    NetworkedView* view() const { return m_view.get(); }
    void setView(std::unique_ptr<NetworkedView> view) { m_view = std::move(view); }

private:
    std::unique_ptr<NetworkedView> m_view;
};

} // namespace platform
