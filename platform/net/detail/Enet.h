#pragma once
// ENet set-up shared by the client layer and the server (one library
// initialisation per process).

#include <enet/enet.h>

#include <string>

namespace platform::netdetail {

// Initialises ENet once for the process; false (logged) when it cannot.
bool ensureEnet();
// host:port to an ENet address; false (logged) for a host that does not resolve.
bool resolve(const std::string& host, uint16_t port, ENetAddress& out);
std::string describe(const ENetAddress& address);
// The transport's own congestion guess drops unreliable packets whenever round
// trips vary (any busy machine): the stream is paced by the game instead, so a
// connection keeps every packet it can deliver. Configures both ends.
inline void keepUnreliablePackets(ENetPeer* peer) {
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}
// Socket buffers that ride out a few milliseconds without service (a busy
// machine, a long frame) at a server's rates, instead of dropping datagrams.
inline void enlargeSocketBuffers(ENetHost* host) {
    constexpr int kBufferBytes = 4 << 20; // the system may cap it lower
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kBufferBytes);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kBufferBytes);
}
// Sends bytes as one packet; false when ENet refused it.
bool send(ENetPeer* peer, uint8_t channel, const void* data, size_t size, bool reliable);

} // namespace platform::netdetail
