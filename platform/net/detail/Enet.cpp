/*
 * Wraps the ENet calls that both ends of a connection share: library start-up, socket buffer
 * sizes, address conversion and packet sending. ensureEnet has to succeed before the other calls
 * are of use, since it starts the library and installs the pool allocator behind its packets.
 */
#include "platform/net/detail/Enet.h"

#include "platform/base/Log.h"
#include "platform/net/detail/BlockPool.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace platform::netdetail {

bool ensureEnet() {
    static std::once_flag once;
    static bool ok = false;
    // Threads that arrive during the first call wait for it, so they all read the final ok. A
    // failure is kept too: later calls return false without another try.
    std::call_once(once, [] {
        // Every block ENet makes (packets, their bytes, queued commands) comes from the
        // per-thread pools: a busy round makes and frees thousands.
        ENetCallbacks callbacks{};
        callbacks.malloc = poolAllocate;
        callbacks.free = poolRelease;
        ok = enet_initialize_with_callbacks(ENET_VERSION, &callbacks) == 0;
        if (ok)
            std::atexit(enet_deinitialize);
        else
            Log::error("[Net] ENet failed to initialise");
    });
    return ok;
}

int enlargeSocketBuffers(ENetHost* host, int receiveBytes) {
    constexpr int kSendBufferBytes = 4 << 20; // the system may cap it lower
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSendBufferBytes);
    // Forcing needs a privilege the process may lack, so failure here is normal and leads to the
    // capped request.
    const bool forced =
        setsockopt(host->socket, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBytes, sizeof receiveBytes) == 0;
    if (!forced) enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, receiveBytes); // capped by rmem_max
    int granted = 0;
    socklen_t length = sizeof granted;
    getsockopt(host->socket, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    // Logged once per granted size: a load tool opens many hosts alike.
    static std::atomic<int> lastLogged{0};
    // Compares with the last size only, and the atomic exchange lets one of several threads with
    // the same new size log it.
    if (lastLogged.exchange(granted) != granted)
        Log::info("[Net] Receive buffer: asked " + std::to_string(receiveBytes >> 10) + " KiB, granted " +
                  std::to_string(granted >> 10) + " KiB" + (forced ? "" : " (capped by the system)"));
    return granted;
}

bool resolve(const std::string& host, uint16_t port, ENetAddress& out) {
    out.port = port;
    // A numeric address is tried first, which spares it a name lookup.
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
    // ENet takes over the packet only when queuing succeeds; on failure it is still ours to
    // destroy. Success means queued, not delivered.
    if (enet_peer_send(peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

} // namespace platform::netdetail
