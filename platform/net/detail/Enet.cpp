#include "platform/net/detail/Enet.h"

#include "platform/base/Log.h"

#include <cstdlib>
#include <mutex>

namespace platform::netdetail {

bool ensureEnet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = enet_initialize() == 0;
        if (ok)
            std::atexit(enet_deinitialize);
        else
            Log::error("[Net] ENet failed to initialise");
    });
    return ok;
}

bool resolve(const std::string& host, uint16_t port, ENetAddress& out) {
    out.port = port;
    if (enet_address_set_host_ip(&out, host.c_str()) == 0) return true;
    if (enet_address_set_host(&out, host.c_str()) == 0) return true;
    Log::error("[Net] Cannot resolve host '" + host + "'");
    return false;
}

std::string describe(const ENetAddress& address) {
    char ip[64] = "?";
    enet_address_get_host_ip(&address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(address.port);
}

bool send(ENetPeer* peer, uint8_t channel, const void* data, size_t size, bool reliable) {
    if (!peer || size == 0) return false;
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return false;
    if (enet_peer_send(peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

} // namespace platform::netdetail
