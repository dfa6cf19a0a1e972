/*
 * Wraps one ENet host that can listen, connect out, or do both, and refers to its connections by
 * index. Outgoing connections get an index when requested and incoming ones when their connect
 * event arrives; the index travels in the ENet peer's data pointer so later events find it.
 * Connection state changes only inside service(), so that must be called regularly for connections
 * to complete and data to arrive. If setup fails the object still exists, but without a host, and
 * the other methods check for that.
 */
#include "platform/net/RawHost.h"

#include "platform/base/Log.h"
#include "platform/net/detail/Enet.h"

namespace platform {

namespace netdetail {
struct RawHostImpl {
    ENetHost* host = nullptr;
    // Parallel to `connected`: both grow together and never shrink, so an index stays in range for
    // the host's life.
    std::vector<ENetPeer*> peers;
    std::vector<bool> connected;
    int receiveBufferBytes = 0;
    ~RawHostImpl() {
        // Destroying the host also frees its peers, so the pointers in `peers` die with it.
        if (host) enet_host_destroy(host);
    }
};
} // namespace netdetail

RawHost::RawHost(size_t maxConnections, int listenPort, const std::string& bindAddress)
    : m_impl(std::make_unique<netdetail::RawHostImpl>()) {
    if (!netdetail::ensureEnet()) return;
    // A negative port opens a host that accepts no incoming connections. Port 0 lets the system
    // choose one, which port() then reports.
    if (listenPort >= 0) {
        ENetAddress address{};
        if (!netdetail::resolve(bindAddress, static_cast<uint16_t>(listenPort), address)) return;
        m_impl->host = enet_host_create(&address, maxConnections, 3, 0, 0);
    } else {
        m_impl->host = enet_host_create(nullptr, maxConnections, 3, 0, 0);
    }
    if (!m_impl->host) {
        Log::error("[Net] Cannot open a raw host");
        return;
    }
    m_impl->receiveBufferBytes = netdetail::enlargeSocketBuffers(m_impl->host);
}

RawHost::~RawHost() = default;

bool RawHost::valid() const { return m_impl->host != nullptr; }

uint16_t RawHost::port() const {
    if (!m_impl->host) return 0;
    ENetAddress bound{};
    enet_socket_get_address(m_impl->host->socket, &bound);
    return bound.port;
}

// Returns before the handshake is done; connected() stays false for the index until service()
// handles the connect event.
int RawHost::connect(const std::string& host, uint16_t port, uint8_t channels) {
    if (!m_impl->host) return -1;
    ENetAddress address{};
    if (!netdetail::resolve(host, port, address)) return -1;
    ENetPeer* peer = enet_host_connect(m_impl->host, &address, channels, 0);
    if (!peer) return -1;
    const int index = static_cast<int>(m_impl->peers.size());
    // Stored as index + 1 so that null can mean "no index yet": index 0 is kept as 1, and null
    // reads back as -1.
    peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(index + 1));
    m_impl->peers.push_back(peer);
    m_impl->connected.push_back(false);
    return index;
}

bool RawHost::connected(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_impl->connected.size() && m_impl->connected[index];
}

// Counts the indices handed out, including attempts still pending and connections that have ended.
size_t RawHost::connectionCount() const { return m_impl->peers.size(); }

bool RawHost::send(int index, uint8_t channel, const void* data, size_t size, bool reliable) {
    if (!connected(index)) return false;
    return netdetail::send(m_impl->peers[index], channel, data, size, reliable);
}

// Goes out through the host's own socket, hence from its port, but outside the ENet protocol: no
// connection is needed and nothing is resent.
bool RawHost::sendDatagram(const std::string& host, uint16_t port, const std::vector<uint8_t>& bytes) {
    if (!m_impl->host) return false;
    ENetAddress address{};
    if (!netdetail::resolve(host, port, address)) return false;
    ENetBuffer buffer{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    return enet_socket_send(m_impl->host->socket, &address, &buffer, 1) >= 0;
}

void RawHost::service(uint32_t timeoutMs, const Receiver& receive) {
    if (!m_impl->host) return;
    ENetEvent event;
    // Only this first call may wait, up to timeoutMs; the loop then drains events already queued
    // without waiting.
    int result = enet_host_service(m_impl->host, &event, timeoutMs);
    while (result > 0) {
        int index = event.peer ? static_cast<int>(reinterpret_cast<intptr_t>(event.peer->data)) - 1 : -1;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            netdetail::keepUnreliablePackets(event.peer);
            if (index < 0) { // an incoming connection of a listening host
                index = static_cast<int>(m_impl->peers.size());
                event.peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(index + 1));
                m_impl->peers.push_back(event.peer);
                m_impl->connected.push_back(false);
            }
            m_impl->connected[index] = true;
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (index >= 0) m_impl->connected[index] = false;
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (index >= 0 && receive) receive(index, event.channelID, event.packet->data, event.packet->dataLength);
            // Frees the packet even when no receiver was given. The receiver's data pointer is
            // valid only during its call, so it must copy what it keeps.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_NONE: break;
        }
        result = enet_host_check_events(m_impl->host, &event);
    }
}

uint64_t RawHost::datagramsReceived() const { return m_impl->host ? m_impl->host->totalReceivedPackets : 0; }

int RawHost::receiveBufferBytes() const { return m_impl->receiveBufferBytes; }

// Sends queued packets now instead of at the next service(), without dispatching events.
void RawHost::flush() {
    if (m_impl->host) enet_host_flush(m_impl->host);
}

} // namespace platform
