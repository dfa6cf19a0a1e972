/*
 * Runs online-room tests against a server process started anew for every test, with the clients
 * living in the test's own process. The clients are serviced on the test's thread: a request is
 * issued first, then pumpUntil services everyone until the wanted state shows or time runs out,
 * which is how connect and enter get their answers. The forging client is not in the clients list,
 * so its joinRoom services itself inside the condition it hands to pumpUntil. At teardown the
 * clients go before the server, and the log files after both.
 */
#pragma once
// Online-room fixtures: a real roomserver process on an ephemeral loopback
// port, clients in this process pumped together until a condition holds,
// and a forging client that speaks the protocol by hand.

#include "TestRuntime.h"

#include "platform/net/Protocol.h"
#include "platform/net/RawHost.h"
#include "platform/net/RoomClient.h"
#include "platform/net/ServerProcess.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class NetTest : public RuntimeTest {
public:
    // Services every client (and ticks the runtime) until done() or the time is up.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 5.0, bool tick = false) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& c : clients) c->service();
            // Each round adds 0.02 s of game time however little real time has passed. With a
            // sleep of 0.5 ms per round, game time may run up to about 40 times faster than the
            // clock.
            if (tick) runtime->tick(0.02f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Asked once more after the deadline, so a zero duration still gets one check.
        return done();
    }

protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        server = startServer(0);
        // A fatal failure here makes GoogleTest skip the test body, so tests may use server
        // without a null check.
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override {
        clients.clear();
        server.reset();
        for (const std::string& path : m_logs) std::filesystem::remove(path);
        RuntimeTest::TearDown();
    }

    // The process id keeps parallel runs apart, and the suffix keeps several servers of one test
    // apart. GoogleTest has no current test outside a running one, so this works from SetUp to
    // TearDown.
    std::string logPath(const std::string& suffix = "") const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return (std::filesystem::temp_directory_path() /
                (std::string("roomserver_") + info->test_suite_name() + "_" + info->name() + suffix + "_" +
                 std::to_string(::getpid()) + ".log"))
            .string();
    }

    std::unique_ptr<platform::ServerProcess> startServer(int maxClients, const std::string& suffix = "") {
        platform::ServerProcess::Options options;
        options.executable = ROOMSERVER_EXE;
        options.maxClients = maxClients;
        options.logFile = logPath(suffix);
        // Recorded before the start, so the log is removed even if the server fails to come up.
        m_logs.push_back(options.logFile);
        return platform::ServerProcess::start(options);
    }

    // Lines of the server's log that contain text.
    size_t serverLogLines(const std::string& text, const std::string& suffix = "") const {
        std::ifstream in(logPath(suffix));
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    // The reference survives later addClient calls because the vector holds pointers; it ends when
    // TearDown clears the list.
    platform::RoomClient& addClient(const std::string& nickname) {
        clients.push_back(std::make_unique<platform::RoomClient>());
        clients.back()->setNickname(nickname);
        return *clients.back();
    }

    void pumpFor(double seconds, bool tick = false) {
        pumpUntil([] { return false; }, seconds, tick);
    }

    // Port 0 stands for the fixture's own server; another server's port must be passed.
    bool connect(platform::RoomClient& client, uint16_t port = 0) {
        if (!client.connectTo("127.0.0.1", port ? port : server->port())) return false;
        return pumpUntil([&] { return client.isConnectedAndReady(); });
    }
    // Connects and joins (or creates) the room.
    bool enter(platform::RoomClient& client, const std::string& room, const platform::RoomOptions& options = {}) {
        if (!client.isConnectedAndReady() && !connect(client)) return false;
        if (!client.joinOrCreateRoom(room, options)) return false;
        return pumpUntil([&] { return client.inRoom(); });
    }

    std::unique_ptr<platform::ServerProcess> server;
    std::vector<std::unique_ptr<platform::RoomClient>> clients;

private:
    std::vector<std::string> m_logs;
};

// Speaks the protocol by hand, so it can say what RoomClient never would.
class ForgingClient {
public:
    explicit ForgingClient(uint16_t port) : m_host(1) { m_index = m_host.connect("127.0.0.1", port); }

    template <class M>
    void send(platform::proto::MsgType type, const M& message, uint8_t channel = platform::proto::kReliable,
              bool reliable = true) {
        // encode returns no bytes for a value out of range, so forged values have to be patched
        // into encoded bytes and passed to sendBytes.
        sendBytes(platform::proto::encode(type, message), channel, reliable);
    }
    void sendBytes(const std::vector<uint8_t>& bytes, uint8_t channel = platform::proto::kReliable,
                   bool reliable = true) {
        m_host.send(m_index, channel, bytes, reliable);
        ++sent;
    }
    void service(uint32_t timeoutMs = 0) {
        m_host.service(timeoutMs, [&](int, uint8_t, const uint8_t* data, size_t size) {
            received.emplace_back(data, data + size);
        });
    }
    bool connected() const { return m_host.connected(m_index); }
    platform::RawHost& host() { return m_host; }
    // The last received message of that type, decoded.
    template <class M>
    bool last(platform::proto::MsgType type, M& out) const {
        // Searches newest first and stops at the first match: if that message does not decode, the
        // result is false even when an older one would.
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (!it->empty() && (*it)[0] == static_cast<uint8_t>(type))
                return platform::proto::decode(it->data(), it->size(), out);
        return false;
    }
    // Says hello and joins the room; the room's answer in joined.
    bool joinRoom(NetTest& test, const std::string& room, platform::proto::RoomJoined& joined) {
        using platform::proto::MsgType;
        auto pump = [&](const std::function<bool()>& done) {
            return test.pumpUntil([&] {
                service();
                return done();
            });
        };
        if (!pump([&] { return connected(); })) return false;
        // Hello and the join request go out back to back; both use the reliable channel, which
        // keeps their order.
        send(MsgType::Hello, platform::proto::Hello{platform::proto::kProtocolVersion, "1", "Forger"});
        platform::proto::RoomRequest join;
        join.name = room;
        send(MsgType::JoinRoom, join);
        return pump([&] { return last(MsgType::RoomJoined, joined); });
    }
    bool has(platform::proto::MsgType type) const {
        for (const auto& p : received)
            if (!p.empty() && p[0] == static_cast<uint8_t>(type)) return true;
        return false;
    }

    std::vector<std::vector<uint8_t>> received;
    size_t sent = 0;

private:
    platform::RawHost m_host;
    int m_index = -1;
};

} // namespace testing_support
