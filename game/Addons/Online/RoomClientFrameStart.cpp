/*
 * Keeps one program-wide list of room clients and calls beginFrame on each as a frame starts. The
 * constructor adds its client and the destructor removes it, so this object must go before the
 * client does, or the hook would call through a dangling pointer.
 */
#include "game/Addons/Online/RoomClientFrameStart.h"

#include "platform/core/Runtime.h"
#include "platform/net/RoomClient.h"

#include <algorithm>
#include <vector>

namespace {
// The clients begun at each frame start; one runtime hook serves them all.
std::vector<platform::RoomClient*>& registered() {
    static std::vector<platform::RoomClient*> clients;
    // A static initializer runs once, so the hook is added on the first call and not per client.
    static const bool hooked = [] {
        platform::Runtime::addFrameStartHook([] {
            for (platform::RoomClient* client : clients) client->beginFrame();
        });
        return true;
    }();
    (void)hooked;
    return clients;
}
} // namespace

RoomClientFrameStart::RoomClientFrameStart(platform::RoomClient& client) : m_client(&client) {
    registered().push_back(m_client);
}

RoomClientFrameStart::~RoomClientFrameStart() {
    std::vector<platform::RoomClient*>& clients = registered();
    clients.erase(std::remove(clients.begin(), clients.end(), m_client), clients.end());
}
