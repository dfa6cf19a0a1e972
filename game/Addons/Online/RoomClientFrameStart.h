#pragma once
// Sends a room client's clock request as each frame starts
// (RoomClient::beginFrame), so that its service() later in the same frame
// reads the reply and the ping measures the link, not the frame. Every
// client the game services once a frame holds one of these for as long as
// it lives.

namespace platform {
class RoomClient;
}

class RoomClientFrameStart {
public:
    explicit RoomClientFrameStart(platform::RoomClient& client);
    ~RoomClientFrameStart();
    RoomClientFrameStart(const RoomClientFrameStart&) = delete;
    RoomClientFrameStart& operator=(const RoomClientFrameStart&) = delete;

private:
    platform::RoomClient* m_client;
};
