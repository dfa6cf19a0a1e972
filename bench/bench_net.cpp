// The room server under game load: 1,000 clients in rooms of 4, each
// streaming one car view at 30 Hz, the server pinned to one processor.
// Reports the relay latency (sender to each other player of the room, p50
// and p99), the server's processor time per message, and, in the same run,
// the round trip of a bare ENet echo server pinned the same way for the same
// traffic; relay_p99_over_echo_p99 must stay below 2.
//
// A second benchmark throws forged packets at a server holding a room and
// reports its processor time per refused message.

#include "platform/base/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RawHost.h"
#include "platform/net/ServerProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 1000;
constexpr int kRoomSize = 4;
constexpr int kThreads = 4;            // load generators, each one host with kClients / kThreads connections
constexpr double kSendRate = 30.0;     // stream messages per client per second
constexpr int kFloatsPerMessage = 48;  // about a car's stream: inputs, engine, wheels, pose
constexpr double kWarmup = 1.0;        // s before measuring
constexpr double kMeasure = 3.0;       // s measured
constexpr uint32_t kPollMs = 1;        // longest wait of a generator for traffic

const Clock::time_point kEpoch = Clock::now();
int32_t microsNow() {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kEpoch).count());
}

int serverCpu() { return static_cast<int>(std::thread::hardware_concurrency()) - 1; }

// ---- the bare echo server: a forked child on the server's processor ---------------

struct EchoServer {
    int pid = -1;
    uint16_t port = 0;
};

EchoServer startEchoServer() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the benchmark
        close(fds[0]);
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(serverCpu(), &set);
        sched_setaffinity(0, sizeof set, &set);
        RawHost host(kClients + 16, 0);
        const uint16_t port = host.port();
        if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
        close(fds[1]);
        for (;;) {
            host.service(5, [&](int index, uint8_t channel, const uint8_t* data, size_t size) {
                host.send(index, channel, data, size, false);
            });
            host.flush();
        }
    }
    close(fds[1]);
    EchoServer echo;
    echo.pid = pid;
    if (read(fds[0], &echo.port, sizeof echo.port) != sizeof echo.port) echo.port = 0;
    close(fds[0]);
    return echo;
}

void stopEchoServer(EchoServer& echo) {
    if (echo.pid <= 0) return;
    kill(echo.pid, SIGKILL);
    waitpid(echo.pid, nullptr, 0);
    echo.pid = -1;
}

// ---- load generators -------------------------------------------------------------

struct Phase {
    bool relay = true; // room protocol through roomserver, else the echo server
    uint16_t port = 0;
    int serverPid = -1;
};

struct Results {
    std::vector<uint32_t> latencies; // µs
    uint64_t sent = 0;               // stream messages sent while measuring
    double cpuSeconds = 0.0;         // server processor time while measuring
    bool ok = true;
    std::string error;
};

struct Connection {
    int index = -1;
    int actor = 0;
    int viewId = 0;
    bool joined = false;
    uint32_t sequence = 0;
    double nextSend = 0.0; // s since the phase start
};

// Stream bytes of one client: view, stamp (µs) and padding floats.
std::vector<uint8_t> streamMessage(Connection& c) {
    proto::Stream m;
    m.sequence = ++c.sequence;
    proto::ViewState view;
    view.viewId = c.viewId ? c.viewId : 1000 + c.index;
    view.values.reserve(1 + kFloatsPerMessage);
    view.values.emplace_back(microsNow());
    for (int i = 0; i < kFloatsPerMessage; ++i) view.values.emplace_back(0.5f * static_cast<float>(i));
    m.views.push_back(std::move(view));
    return proto::encode(proto::MsgType::Stream, m);
}

// The stamp of a stream message (as relayed, or echoed back unchanged).
bool stampOf(const uint8_t* data, size_t size, int32_t& stamp) {
    proto::Stream m;
    if (size == 0 || !proto::decode(data, size, m) || m.views.empty() || m.views[0].values.empty()) return false;
    stamp = m.views[0].values[0].asInt();
    return true;
}

class Generator {
public:
    Generator(const Phase& phase, int first, int count) : m_phase(phase), m_host(static_cast<size_t>(count)) {
        for (int i = 0; i < count; ++i) {
            Connection c;
            c.index = m_host.connect("127.0.0.1", phase.port);
            m_roomOf.push_back((first + i) / kRoomSize);
            m_connections.push_back(c);
        }
    }

    // Connects (and, for the relay, says hello, joins the room and makes the car view).
    bool setUp(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        size_t stage = 0; // 0 transport, 1 joined
        while (Clock::now() < end) {
            m_host.service(kPollMs, [&](int index, uint8_t, const uint8_t* data, size_t size) { onSetUp(index, data, size); });
            if (stage == 0 && std::all_of(m_connections.begin(), m_connections.end(),
                                          [&](const Connection& c) { return m_host.connected(c.index); })) {
                stage = 1;
                if (!m_phase.relay) return true;
                for (Connection& c : m_connections) {
                    proto::Hello hello;
                    hello.appVersion = "bench";
                    hello.nickname = "Bot";
                    m_host.send(c.index, proto::kReliable, proto::encode(proto::MsgType::Hello, hello), true);
                    proto::RoomRequest join;
                    join.name = "Room " + std::to_string(m_roomOf[static_cast<size_t>(c.index)]);
                    join.options.maxPlayers = kRoomSize;
                    m_host.send(c.index, proto::kReliable, proto::encode(proto::MsgType::JoinOrCreateRoom, join), true);
                }
                m_host.flush();
            }
            if (stage == 1 && std::all_of(m_connections.begin(), m_connections.end(),
                                          [](const Connection& c) { return c.joined; }))
                return true;
        }
        return false;
    }

    // Streams until `stop`; latencies recorded while `measuring`.
    void stream(const std::atomic<bool>& stop, const std::atomic<bool>& measuring, Results& out) {
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < m_connections.size(); ++i)
            m_connections[i].nextSend = static_cast<double>(i) / (static_cast<double>(m_connections.size()) * kSendRate);
        while (!stop.load(std::memory_order_relaxed)) {
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            const bool counting = measuring.load(std::memory_order_relaxed);
            for (Connection& c : m_connections) {
                if (t < c.nextSend) continue;
                c.nextSend += 1.0 / kSendRate;
                if (c.nextSend < t) c.nextSend = t + 1.0 / kSendRate; // fell behind: no burst
                m_host.send(c.index, proto::kStream, streamMessage(c), false);
                if (counting) ++out.sent;
            }
            m_host.flush();
            m_host.service(kPollMs, [&](int, uint8_t channel, const uint8_t* data, size_t size) {
                int32_t stamp = 0;
                if (channel == proto::kStream && stampOf(data, size, stamp) && measuring.load(std::memory_order_relaxed))
                    out.latencies.push_back(static_cast<uint32_t>(std::max(0, microsNow() - stamp)));
            });
        }
    }

private:
    void onSetUp(int index, const uint8_t* data, size_t size) {
        if (size == 0 || data[0] != static_cast<uint8_t>(proto::MsgType::RoomJoined)) return;
        proto::RoomJoined joined;
        if (!proto::decode(data, size, joined)) return;
        Connection& c = m_connections[static_cast<size_t>(index)];
        c.actor = joined.localActor;
        c.viewId = c.actor * proto::kViewsPerActor + 1;
        c.joined = true;
        proto::Instantiate car;
        car.viewId = c.viewId;
        car.templateName = "CityHatch";
        m_host.send(index, proto::kReliable, proto::encode(proto::MsgType::Instantiate, car), true);
    }

    const Phase& m_phase;
    RawHost m_host;
    std::vector<Connection> m_connections;
    std::vector<int> m_roomOf;
};

Results runPhase(const Phase& phase) {
    Results results;
    std::vector<std::unique_ptr<Generator>> generators;
    const int perThread = kClients / kThreads;
    for (int t = 0; t < kThreads; ++t) generators.push_back(std::make_unique<Generator>(phase, t * perThread, perThread));

    std::atomic<int> ready{0};
    std::atomic<bool> failed{false}, go{false}, stop{false}, measuring{false};
    std::vector<Results> partial(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            if (!generators[t]->setUp(20.0)) failed = true;
            ++ready;
            while (!go && !failed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!failed) generators[t]->stream(stop, measuring, partial[t]);
        });
    }
    while (ready < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (failed) {
        for (auto& th : threads) th.join();
        results.ok = false;
        results.error = "clients did not connect and join";
        return results;
    }
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmup));
    const double cpuStart = ServerProcess::cpuSecondsOf(phase.serverPid);
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasure));
    measuring = false;
    results.cpuSeconds = ServerProcess::cpuSecondsOf(phase.serverPid) - cpuStart;
    stop = true;
    for (auto& th : threads) th.join();
    for (Results& p : partial) {
        results.latencies.insert(results.latencies.end(), p.latencies.begin(), p.latencies.end());
        results.sent += p.sent;
    }
    return results;
}

double percentile(std::vector<uint32_t>& v, double p) {
    if (v.empty()) return 0.0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k] / 1000.0; // ms
}

void BM_RoomRelay1000Clients(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    for (auto _ : state) {
        EchoServer echo = startEchoServer(); // forked before any thread of this run
        if (echo.port == 0) {
            state.SkipWithError("the echo server did not start");
            return;
        }
        Results echoResults = runPhase(Phase{false, echo.port, echo.pid});
        stopEchoServer(echo);

        ServerProcess::Options options;
        options.executable = ROOMSERVER_EXE;
        options.maxClients = kClients + 100;
        options.cpu = serverCpu();
        std::unique_ptr<ServerProcess> server = ServerProcess::start(options);
        if (!server) {
            state.SkipWithError("roomserver did not start");
            return;
        }
        Results relay = runPhase(Phase{true, server->port(), server->pid()});
        server->stop();
        if (!relay.ok || !echoResults.ok) {
            state.SkipWithError((relay.ok ? echoResults.error : relay.error).c_str());
            return;
        }
        const double relayed = static_cast<double>(relay.latencies.size());
        const double relayP50 = percentile(relay.latencies, 0.50), relayP99 = percentile(relay.latencies, 0.99);
        const double echoP50 = percentile(echoResults.latencies, 0.50), echoP99 = percentile(echoResults.latencies, 0.99);
        state.counters["relay_p50_ms"] = relayP50;
        state.counters["relay_p99_ms"] = relayP99;
        state.counters["echo_rtt_p50_ms"] = echoP50;
        state.counters["echo_rtt_p99_ms"] = echoP99;
        const double ratio = echoP99 > 0 ? relayP99 / echoP99 : 0.0;
        state.counters["relay_p99_over_echo_p99"] = ratio;
        state.SetLabel(ratio > 0 && ratio <= 2.0 ? "relay p99 within 2x the echo's" : "relay p99 NOT within 2x the echo's");
        state.counters["server_cpu_us_per_msg_in"] = relay.sent ? relay.cpuSeconds * 1e6 / static_cast<double>(relay.sent) : 0;
        state.counters["server_cpu_us_per_msg_out"] = relayed > 0 ? relay.cpuSeconds * 1e6 / relayed : 0;
        state.counters["server_cpu_share"] = relay.cpuSeconds / kMeasure;
        state.counters["echo_cpu_us_per_msg"] =
            echoResults.sent ? echoResults.cpuSeconds * 1e6 / static_cast<double>(echoResults.sent) : 0;
        state.counters["msgs_in_per_s"] = static_cast<double>(relay.sent) / kMeasure;
        state.counters["deliveries_per_s"] = relayed / kMeasure;
        state.counters["delivered_share"] =
            relay.sent ? relayed / (static_cast<double>(relay.sent) * (kRoomSize - 1)) : 0.0;
    }
}
BENCHMARK(BM_RoomRelay1000Clients)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- forged traffic ----------------------------------------------------------------

void BM_ServerRefusesForgedPackets(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    const size_t packets = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        ServerProcess::Options options;
        options.executable = ROOMSERVER_EXE;
        options.cpu = serverCpu();
        std::unique_ptr<ServerProcess> server = ServerProcess::start(options);
        if (!server) {
            state.SkipWithError("roomserver did not start");
            return;
        }
        RawHost host(1);
        const int peer = host.connect("127.0.0.1", server->port());
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        bool joined = false, asked = false;
        while (!joined && Clock::now() < deadline) {
            host.service(1, [&](int, uint8_t, const uint8_t* data, size_t) {
                joined = joined || data[0] == static_cast<uint8_t>(proto::MsgType::RoomJoined);
            });
            if (host.connected(peer) && !asked) {
                asked = true;
                host.send(peer, proto::kReliable,
                          proto::encode(proto::MsgType::Hello, proto::Hello{proto::kProtocolVersion, "1", "F"}), true);
                proto::RoomRequest join;
                join.name = "Fuzz";
                host.send(peer, proto::kReliable, proto::encode(proto::MsgType::JoinOrCreateRoom, join), true);
            }
        }
        if (!joined) {
            state.SkipWithError("the forger did not join");
            return;
        }
        std::mt19937 rng(7);
        const double cpuStart = server->cpuSeconds();
        for (size_t i = 0; i < packets; ++i) {
            std::vector<uint8_t> bytes(2 + rng() % 60);
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
            bytes[0] = static_cast<uint8_t>(1 + rng() % static_cast<unsigned>(proto::MsgType::LastClient));
            if (bytes[0] == static_cast<uint8_t>(proto::MsgType::TimeRequest)) bytes.resize(3);
            host.send(peer, proto::kReliable, bytes, false);
            if (i % 500 == 499) {
                host.flush();
                host.service(0, nullptr);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        host.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double cpu = server->cpuSeconds() - cpuStart;
        const bool alive = server->running();
        server->stop();
        if (!alive) {
            state.SkipWithError("the server died");
            return;
        }
        unsigned long long dropped = 0;
        const std::string& summary = server->summary();
        const size_t at = summary.find(" relayed, ");
        if (at != std::string::npos) dropped = std::strtoull(summary.c_str() + at + 10, nullptr, 10);
        state.counters["packets"] = static_cast<double>(packets);
        state.counters["refused"] = static_cast<double>(dropped);
        state.counters["server_cpu_us_per_refusal"] = dropped ? cpu * 1e6 / static_cast<double>(dropped) : 0.0;
    }
}
BENCHMARK(BM_ServerRefusesForgedPackets)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
