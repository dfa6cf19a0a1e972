/*
 * Ties one view number to a room client and forwards each request with that number, storing no
 * network state of its own. Ownership, room membership and the owner's name are therefore looked
 * up afresh at each call.
 */
#include "platform/net/RoomView.h"

#include "platform/net/RoomClient.h"

namespace platform {

RoomView::RoomView(RoomClient& client, int viewId) : m_client(client), m_viewId(viewId) {}

// The callback made in onHandlerAdded holds this object's address, so it has to leave the client
// before the object is gone.
RoomView::~RoomView() {
    m_client.removeRpcHandlers(m_viewId);
    m_client.removeObservers(m_viewId);
}

bool RoomView::isMine() const { return m_client.isMine(m_viewId); }
bool RoomView::inRoom() const { return m_client.inRoom(); }
int RoomView::ownerActor() const { return m_client.ownerOf(m_viewId); }

bool RoomView::rpc(const std::string& method, NetTarget target, NetValues args) {
    RpcTarget wire = RpcTarget::All;
    switch (target) {
    case NetTarget::All: wire = RpcTarget::All; break;
    case NetTarget::AllBuffered: wire = RpcTarget::AllBuffered; break;
    case NetTarget::Owner: wire = RpcTarget::Owner; break;
    }
    return m_client.rpc(m_viewId, method, wire, std::move(args));
}

bool RoomView::removeBufferedRpcs(const std::string& method) { return m_client.removeBufferedRpcs(m_viewId, method); }

void RoomView::addObserver(Observer observer) { m_client.addObserver(m_viewId, std::move(observer)); }

// Returns the client's frame clock, not its running serverTime().
double RoomView::serverTime() const { return m_client.frameServerTime(); }

std::string RoomView::ownerNickname() const {
    // A scene view has owner 0 while actor numbers start at 1, so the lookup yields null and the
    // name is empty.
    const Player* player = m_client.findPlayer(ownerActor());
    return player ? player->nickname : std::string();
}

// The rates belong to the client, so a change here reaches its other views as well.
void RoomView::setStreamRates(int sendRate, int serializationRate) {
    m_client.sendRate = sendRate;
    m_client.serializationRate = serializationRate;
}

void RoomView::onHandlerAdded(const std::string& method, const std::vector<NetType>& parameters) {
    // The client checks the types too; deliver() then finds this view's handler.
    m_client.addRpcHandler(m_viewId, method, parameters, [this](const RpcCall& call) {
        if (!call.method || !call.args) return;
        deliver(NetCall{call.sender, *call.method, *call.args});
    });
}

} // namespace platform
