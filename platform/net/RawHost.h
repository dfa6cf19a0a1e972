#pragma once
// A bare transport host: many connections to servers, bytes sent and
// received as they are, no protocol. For the load and fault tools (the
// benchmarks' clients and echo server, the tests' forging client); the
// game uses RoomClient.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace netdetail {
struct RawHostImpl;
}

class RawHost {
public:
    // A client host for up to maxConnections outgoing connections, or, with
    // listenPort >= 0, a server listening on bindAddress:listenPort (0: any free port).
    RawHost(size_t maxConnections, int listenPort = -1, const std::string& bindAddress = "127.0.0.1");
    ~RawHost();
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;

    bool valid() const;
    uint16_t port() const; // the bound port of a listening host

    // Starts a connection; its index, or -1.
    int connect(const std::string& host, uint16_t port, uint8_t channels = 3);
    bool connected(int index) const;
    size_t connectionCount() const;
    bool send(int index, uint8_t channel, const void* data, size_t size, bool reliable);
    bool send(int index, uint8_t channel, const std::vector<uint8_t>& bytes, bool reliable) {
        return send(index, channel, bytes.data(), bytes.size(), reliable);
    }
    // Sends a datagram that is not a transport packet at all, to host:port.
    bool sendDatagram(const std::string& host, uint16_t port, const std::vector<uint8_t>& bytes);

    // Handles traffic for up to timeoutMs; receive(index, channel, data, size)
    // for every packet. A listening host numbers its connections as they arrive.
    using Receiver = std::function<void(int index, uint8_t channel, const uint8_t* data, size_t size)>;
    void service(uint32_t timeoutMs, const Receiver& receive);
    void flush();
    // Datagrams the socket received so far (one may carry many packets).
    uint64_t datagramsReceived() const;
    // The socket's receive buffer as the kernel granted it, bytes.
    int receiveBufferBytes() const;

private:
    std::unique_ptr<netdetail::RawHostImpl> m_impl;
};

} // namespace platform
