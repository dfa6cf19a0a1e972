#pragma once
// The networked view of one object in a room of the room service: a view
// number of a RoomClient. Calls go through the client; arriving calls reach
// the handlers added here with the sender the server stamped. The view
// drops its handlers and observers from the client when it is destroyed,
// so a call or stream message for a gone object finds nothing to run.
//
// The client must outlive its views (the lobby manager's client lives for
// the whole process).

#include "platform/net/NetworkedView.h"

namespace platform {

class RoomClient;

class RoomView final : public NetworkedView {
public:
    RoomView(RoomClient& client, int viewId);
    ~RoomView() override;
    RoomView(const RoomView&) = delete;
    RoomView& operator=(const RoomView&) = delete;

    int viewId() const override { return m_viewId; }
    bool isMine() const override;
    bool inRoom() const override;
    int ownerActor() const override;
    bool rpc(const std::string& method, NetTarget target, NetValues args = {}) override;
    bool removeBufferedRpcs(const std::string& method) override;
    void addObserver(Observer observer) override;
    double serverTime() const override;
    std::string ownerNickname() const override;
    void setStreamRates(int sendRate, int serializationRate) override;

    RoomClient& client() const { return m_client; }

protected:
    void onHandlerAdded(const std::string& method, const std::vector<NetType>& parameters) override;

private:
    RoomClient& m_client;
    int m_viewId;
};

} // namespace platform
