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
// Sends bytes as one packet; false when ENet refused it.
bool send(ENetPeer* peer, uint8_t channel, const void* data, size_t size, bool reliable);

} // namespace platform::netdetail
