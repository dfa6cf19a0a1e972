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
// Socket buffers that ride out a short stall (a busy machine, a long frame, a
// server starved of its processor for a moment) at a server's rates instead of
// dropping datagrams: the receive buffer is forced past the system's cap where
// the process may (SO_RCVBUFFORCE), else the largest the system grants.
// Returns the receive buffer granted, in bytes as the kernel counts them (it
// doubles what is asked, for its own bookkeeping), and logs it once per size.
// About half a second of a 2,000-player server's traffic: a longer stall would only deliver
// state too old to use.
constexpr int kReceiveBufferBytes = 32 << 20;
int enlargeSocketBuffers(ENetHost* host, int receiveBytes = kReceiveBufferBytes);
// Sends bytes as one packet; false when ENet refused it.
bool send(ENetPeer* peer, uint8_t channel, const void* data, size_t size, bool reliable);

} // namespace platform::netdetail
