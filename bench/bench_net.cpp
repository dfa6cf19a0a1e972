// The room server under game load: 250 to 2,000 clients in rooms of 4, each
// streaming one car view at 30 Hz, the server pinned to one processor.
// Reports the relay latency (sender to each other player of the room, p50
// and p99), the server's processor time per message, and, in the same run,
// the round trip of a bare ENet echo server pinned the same way for the same
// traffic; relay_p99_over_echo_p99 must stay below 2.
//
// Both sides count what they deliver: every message sent while measuring is
// marked, and the receivers count the marked messages that reach them (three
// other players of the room for the relay, the sender itself for the echo).
// A delivered share below 99.9 % on either side fails the run; the last line
// gives the shares and the ratios to the echo.
//
// A loss is attributed: over the whole streaming phase the clients count
// every stream message they send and receive, the server (or the echo) what
// it received and sent on, and the kernel's per-socket drop counters tell
// whether a datagram died in the server's socket or in a client's. The
// queued bytes of those sockets as measuring ends show where messages wait,
// and the server's share of time runnable without a processor (starved)
// whether the machine or the server fell behind. The load generators run on
// every processor but the server's, one thread per 250 clients (at least 4),
// and stream only once the server has made every car.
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
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sched.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRoomSize = 4;
constexpr int kClientsPerThread = 250; // connections of one load generator thread (one host, one socket)
constexpr int kMinThreads = 4;
constexpr double kSendRate = 30.0;     // stream messages per client per second
constexpr int kFloatsPerMessage = 48;  // about a car's stream: inputs, engine, wheels, pose
constexpr double kWarmup = 1.0;        // s before measuring
constexpr double kMeasure = 3.0;       // s measured
constexpr double kDrain = 0.5;         // s of streaming after measuring, so marked messages in flight arrive
constexpr double kQuiet = 0.3;         // s of receiving only at the end, so every message in flight arrives
constexpr double kMinDelivered = 0.999;
constexpr uint32_t kPollMs = 1;        // longest wait of a generator for traffic

const Clock::time_point kEpoch = Clock::now();
int32_t microsNow() {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kEpoch).count());
}

int serverCpu() { return static_cast<int>(std::thread::hardware_concurrency()) - 1; }

// The server under test (and the echo, alike) and the load generators get their processors
// ahead of the machine's other work where the system allows it: the benchmark measures what one
// processor serves, not how the scheduler shares it with unrelated builds. BENCH_NET_NICE=0
// leaves the priorities alone.
int serverNice() {
    const char* text = std::getenv("BENCH_NET_NICE");
    return text ? std::clamp(std::atoi(text), -20, 0) : -10;
}
// True when the priority was raised (or nothing was asked); pid 0: the calling thread.
bool raisePriority(int pid) {
    const int nice = serverNice();
    const id_t id = static_cast<id_t>(pid ? pid : gettid());
    return nice == 0 || setpriority(PRIO_PROCESS, id, nice) == 0;
}

// Keeps the calling thread off the server's processor: a load generator sharing it
// would starve the server it measures.
void avoidServerCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < serverCpu(); ++cpu) CPU_SET(cpu, &set);
    if (CPU_COUNT(&set) > 0) sched_setaffinity(0, sizeof set, &set);
}

// What the kernel holds for the UDP sockets bound to `port` (/proc/net/udp and udp6): the
// datagrams it dropped at their full receive queues, and the bytes waiting in those queues.
struct SocketState {
    uint64_t drops = 0;
    uint64_t queuedBytes = 0;
};
SocketState socketState(uint16_t port) {
    SocketState state;
    for (const char* path : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream table(path);
        std::string line;
        std::getline(table, line); // the column names
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, st, queues, field;
            if (!(fields >> slot >> local >> remote >> st >> queues)) continue;
            const size_t colon = local.rfind(':');
            if (colon == std::string::npos || std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) continue;
            const size_t rx = queues.find(':'); // tx_queue:rx_queue, hexadecimal
            if (rx != std::string::npos) state.queuedBytes += std::strtoull(queues.c_str() + rx + 1, nullptr, 16);
            std::string last;
            while (fields >> field) last = field;
            state.drops += std::strtoull(last.c_str(), nullptr, 10);
        }
    }
    return state;
}
uint64_t socketDrops(uint16_t port) { return socketState(port).drops; }

// Seconds a process's main thread ran and waited, runnable, for a processor (/proc/PID/schedstat):
// a server that waits is starved by the machine, not slow.
struct SchedTimes {
    double running = 0.0, waiting = 0.0;
};
SchedTimes schedTimesOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long running = 0, waiting = 0;
    stat >> running >> waiting;
    return SchedTimes{running * 1e-9, waiting * 1e-9};
}

// ---- the bare echo server: a forked child on the server's processor ---------------

// What the echo child received and sent back, written by the child only.
struct EchoCounts {
    std::atomic<uint64_t> received{0}, echoed{0};
};

struct EchoServer {
    int pid = -1;
    uint16_t port = 0;
    EchoCounts* counts = nullptr; // shared with the child
};

EchoServer startEchoServer(int clients) {
    void* shared = mmap(nullptr, sizeof(EchoCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return {};
    auto* counts = new (shared) EchoCounts();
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
        RawHost host(static_cast<size_t>(clients) + 16, 0);
        const uint16_t port = host.port();
        if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
        close(fds[1]);
        for (;;) {
            host.service(5, [&](int index, uint8_t channel, const uint8_t* data, size_t size) {
                counts->received.fetch_add(1, std::memory_order_relaxed);
                if (host.send(index, channel, data, size, false)) counts->echoed.fetch_add(1, std::memory_order_relaxed);
            });
            host.flush();
        }
    }
    close(fds[1]);
    EchoServer echo;
    echo.pid = pid;
    echo.counts = counts;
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

void releaseEchoCounts(EchoServer& echo) {
    if (echo.counts) munmap(echo.counts, sizeof(EchoCounts));
    echo.counts = nullptr;
}

// ---- load generators -------------------------------------------------------------

struct Phase {
    bool relay = true; // room protocol through roomserver, else the echo server
    uint16_t port = 0;
    int serverPid = -1;
};

struct Results {
    std::vector<uint32_t> latencies; // µs
    int players = 0;
    uint64_t sent = 0;               // stream messages sent while measuring (marked)
    uint64_t delivered = 0;          // marked messages that reached a receiver
    // The whole streaming phase, marked or not: what the clients sent and received, and
    // what the kernel dropped at the clients' sockets.
    uint64_t sentAll = 0, receivedAll = 0;
    uint64_t clientSocketDrops = 0;
    uint64_t serverSocketDrops = 0;
    // Bytes waiting in the receive queues as measuring ends: where messages stood in line.
    uint64_t serverQueuedBytes = 0, clientQueuedBytes = 0;
    double cpuSeconds = 0.0;         // server processor time while measuring
    double waitSeconds = 0.0;        // time the server was runnable but had no processor, while measuring
    bool ok = true;
    std::string error;
};

struct Connection {
    int index = -1;
    int actor = 0;
    int viewId = 0;
    bool joined = false;
    bool carMade = false; // the server made the car: its stream is accepted from now on
    bool greeted = false; // hello and join sent
    uint32_t sequence = 0;
    double nextSend = 0.0; // s since the phase start
};

// Stream bytes of one client: view, stamp (µs), mark (1: sent while measuring) and padding floats.
std::vector<uint8_t> streamMessage(Connection& c, bool marked) {
    proto::Stream m;
    m.sequence = ++c.sequence;
    proto::ViewState view;
    view.viewId = c.viewId ? c.viewId : 1000 + c.index;
    view.values.reserve(2 + kFloatsPerMessage);
    view.values.emplace_back(microsNow());
    view.values.emplace_back(int32_t{marked ? 1 : 0});
    for (int i = 0; i < kFloatsPerMessage; ++i) view.values.emplace_back(0.5f * static_cast<float>(i));
    m.views.push_back(std::move(view));
    return proto::encode(proto::MsgType::Stream, m);
}

// The stamp and mark of a stream message (as relayed, or echoed back unchanged).
bool stampOf(const uint8_t* data, size_t size, int32_t& stamp, bool& marked) {
    proto::Stream m;
    if (size == 0 || !proto::decode(data, size, m) || m.views.empty() || m.views[0].values.size() < 2) return false;
    stamp = m.views[0].values[0].asInt();
    marked = m.views[0].values[1].asInt() == 1;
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

    // Connects (and, for the relay, says hello as each connection comes up - the server closes
    // connections that stay silent - joins the room and makes the car view). Done once the
    // server has made every car: a stream sent before would be refused as not the sender's.
    bool setUp(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            m_host.service(kPollMs, [&](int index, uint8_t, const uint8_t* data, size_t size) { onSetUp(index, data, size); });
            bool allUp = true, allJoined = true;
            for (Connection& c : m_connections) {
                if (!m_host.connected(c.index)) {
                    allUp = allJoined = false;
                    continue;
                }
                allJoined = allJoined && c.carMade;
                if (!m_phase.relay || c.greeted) continue;
                c.greeted = true;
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
            if (m_phase.relay ? allJoined : allUp) return true;
        }
        return false;
    }

    // Keeps the connections serviced (acknowledgements, resends) until `go`.
    void idle(const std::atomic<bool>& go, const std::atomic<bool>& failed) {
        while (!go && !failed) {
            m_host.service(kPollMs, nullptr);
            m_host.flush();
        }
    }

    // Streams until `quiet`, then only receives until `stop` (what is still in flight arrives);
    // messages sent while `measuring` are marked, their latencies recorded.
    void stream(const std::atomic<bool>& quiet, const std::atomic<bool>& stop, const std::atomic<bool>& measuring,
                Results& out) {
        const uint64_t dropsBefore = socketDrops(m_host.port());
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < m_connections.size(); ++i)
            m_connections[i].nextSend = static_cast<double>(i) / (static_cast<double>(m_connections.size()) * kSendRate);
        while (!stop.load(std::memory_order_relaxed)) {
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            const bool counting = measuring.load(std::memory_order_relaxed);
            for (Connection& c : m_connections) {
                if (quiet.load(std::memory_order_relaxed)) break;
                if (t < c.nextSend) continue;
                c.nextSend += 1.0 / kSendRate;
                if (c.nextSend < t) c.nextSend = t + 1.0 / kSendRate; // fell behind: no burst
                if (!m_host.send(c.index, proto::kStream, streamMessage(c, counting), false)) continue;
                ++out.sentAll;
                if (counting) ++out.sent;
            }
            m_host.flush();
            m_host.service(kPollMs, [&](int, uint8_t channel, const uint8_t* data, size_t size) {
                int32_t stamp = 0;
                bool marked = false;
                if (channel != proto::kStream || !stampOf(data, size, stamp, marked)) return;
                ++out.receivedAll;
                if (!marked) return;
                ++out.delivered;
                out.latencies.push_back(static_cast<uint32_t>(std::max(0, microsNow() - stamp)));
            });
        }
        out.clientSocketDrops = socketDrops(m_host.port()) - dropsBefore;
    }

    uint16_t port() const { return m_host.port(); }

private:
    void onSetUp(int index, const uint8_t* data, size_t size) {
        Connection& c = m_connections[static_cast<size_t>(index)];
        if (size > 0 && data[0] == static_cast<uint8_t>(proto::MsgType::Created)) {
            proto::Instantiate made;
            if (proto::decode(data, size, made) && c.joined && made.viewId == c.viewId) c.carMade = true;
            return;
        }
        if (size == 0 || data[0] != static_cast<uint8_t>(proto::MsgType::RoomJoined)) return;
        proto::RoomJoined joined;
        if (!proto::decode(data, size, joined)) return;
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

// Enough generator threads that none falls behind its share, each off the server's processor.
int generatorThreads(int clients) {
    const int spare = std::max(1, serverCpu() - 1);
    return std::clamp(clients / kClientsPerThread, kMinThreads, std::max(kMinThreads, spare));
}

Results runPhase(const Phase& phase, int clients) {
    Results results;
    std::vector<std::unique_ptr<Generator>> generators;
    const int players = clients - clients % kRoomSize; // full rooms only: every message has kRoomSize - 1 addressees
    results.players = players;
    const int threads = generatorThreads(players);
    for (int t = 0; t < threads; ++t) {
        const int first = t * players / threads, end = (t + 1) * players / threads;
        generators.push_back(std::make_unique<Generator>(phase, first, end - first));
    }

    std::atomic<int> ready{0};
    std::atomic<bool> failed{false}, go{false}, quiet{false}, stop{false}, measuring{false};
    std::vector<Results> partial(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            avoidServerCpu();
            raisePriority(0);
            if (!generators[t]->setUp(20.0)) failed = true;
            ++ready;
            generators[t]->idle(go, failed);
            if (!failed) generators[t]->stream(quiet, stop, measuring, partial[t]);
        });
    }
    while (ready < threads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (failed) {
        for (auto& th : workers) th.join();
        results.ok = false;
        results.error = "clients did not connect and join";
        return results;
    }
    const uint64_t serverDropsBefore = socketDrops(phase.port);
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmup));
    const double cpuStart = ServerProcess::cpuSecondsOf(phase.serverPid);
    const double waitStart = schedTimesOf(phase.serverPid).waiting;
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasure));
    measuring = false;
    results.cpuSeconds = ServerProcess::cpuSecondsOf(phase.serverPid) - cpuStart;
    results.waitSeconds = schedTimesOf(phase.serverPid).waiting - waitStart;
    results.serverQueuedBytes = socketState(phase.port).queuedBytes;
    for (const auto& generator : generators) results.clientQueuedBytes += socketState(generator->port()).queuedBytes;
    std::this_thread::sleep_for(std::chrono::duration<double>(kDrain));
    quiet = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kQuiet));
    stop = true;
    for (auto& th : workers) th.join();
    results.serverSocketDrops = socketDrops(phase.port) - serverDropsBefore;
    for (Results& p : partial) {
        results.latencies.insert(results.latencies.end(), p.latencies.begin(), p.latencies.end());
        results.sent += p.sent;
        results.delivered += p.delivered;
        results.sentAll += p.sentAll;
        results.receivedAll += p.receivedAll;
        results.clientSocketDrops += p.clientSocketDrops;
    }
    return results;
}

double percentile(std::vector<uint32_t>& v, double p) {
    if (v.empty()) return 0.0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k] / 1000.0; // ms
}

// Figures of each client count, for the closing line.
struct RelayFigures {
    int clients = 0;
    double relayShare = 0, echoShare = 0, p99Ratio = 0, cpuRatio = 0;
    double offered = 0; // the smaller share of the 30 Hz load the generators sent, of the two phases
};

// What the generators sent while measuring, of what their clients should have sent: below
// kMinOffered they fell behind and the run measured less than it claims.
constexpr double kMinOffered = 0.99;
double offeredShare(const Results& r) {
    const double due = static_cast<double>(r.players) * kSendRate * kMeasure;
    return due > 0 ? static_cast<double>(r.sent) / due : 0.0;
}
std::vector<RelayFigures> g_relayFigures;

// The stream totals of the server's summary line ("... (streams: N received, N relayed)").
struct ServerCounts {
    uint64_t received = 0, relayed = 0, dropped = 0;
    uint64_t datagramsIn = 0, datagramsOut = 0, rounds = 0;
};
ServerCounts countsOf(const std::string& summary) {
    ServerCounts counts;
    const size_t d = summary.find(" relayed, ");
    if (d != std::string::npos) counts.dropped = std::strtoull(summary.c_str() + d + 10, nullptr, 10);
    const size_t at = summary.find("(streams: ");
    if (at == std::string::npos) return counts;
    char* end = nullptr;
    counts.received = std::strtoull(summary.c_str() + at + 10, &end, 10);
    const size_t comma = summary.find(", ", at);
    if (comma != std::string::npos) counts.relayed = std::strtoull(summary.c_str() + comma + 2, nullptr, 10);
    const size_t datagrams = summary.find("; ", at);
    if (datagrams == std::string::npos) return counts;
    counts.datagramsIn = std::strtoull(summary.c_str() + datagrams + 2, &end, 10);
    const size_t out = summary.find(" in, ", datagrams);
    if (out != std::string::npos) counts.datagramsOut = std::strtoull(summary.c_str() + out + 5, &end, 10);
    const size_t rounds = summary.find(" out, ", datagrams);
    if (rounds != std::string::npos) counts.rounds = std::strtoull(summary.c_str() + rounds + 6, nullptr, 10);
    return counts;
}

void BM_RoomRelay(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        EchoServer echo = startEchoServer(clients); // forked before any thread of this run
        if (echo.port == 0) {
            state.SkipWithError("the echo server did not start");
            return;
        }
        const bool raised = raisePriority(echo.pid);
        Results echoResults = runPhase(Phase{false, echo.port, echo.pid}, clients);
        stopEchoServer(echo);
        const uint64_t echoReceived = echo.counts->received, echoSent = echo.counts->echoed;
        releaseEchoCounts(echo);

        ServerProcess::Options options;
        options.executable = ROOMSERVER_EXE;
        options.maxClients = clients + 100;
        if (const char* log = std::getenv("BENCH_NET_SERVER_LOG")) options.logFile = log; // its warnings, e.g. refusals
        options.cpu = serverCpu();
        std::unique_ptr<ServerProcess> server = ServerProcess::start(options);
        if (!server) {
            state.SkipWithError("roomserver did not start");
            return;
        }
        const bool raisedBoth = raisePriority(server->pid()) && raised;
        Results relay = runPhase(Phase{true, server->port(), server->pid()}, clients);
        server->stop();
        const ServerCounts counts = countsOf(server->summary());
        if (!relay.ok || !echoResults.ok) {
            state.SkipWithError((relay.ok ? echoResults.error : relay.error).c_str());
            g_relayFigures.push_back(RelayFigures{clients});
            return;
        }
        const double relayed = static_cast<double>(relay.delivered);
        const double relayP50 = percentile(relay.latencies, 0.50), relayP99 = percentile(relay.latencies, 0.99);
        const double echoP50 = percentile(echoResults.latencies, 0.50), echoP99 = percentile(echoResults.latencies, 0.99);
        state.counters["relay_p50_ms"] = relayP50;
        state.counters["relay_p99_ms"] = relayP99;
        state.counters["echo_rtt_p50_ms"] = echoP50;
        state.counters["echo_rtt_p99_ms"] = echoP99;
        const double ratio = echoP99 > 0 ? relayP99 / echoP99 : 0.0;
        state.counters["relay_p99_over_echo_p99"] = ratio;
        const double cpuPerIn = relay.sent ? relay.cpuSeconds * 1e6 / static_cast<double>(relay.sent) : 0;
        const double echoCpuPerMsg =
            echoResults.sent ? echoResults.cpuSeconds * 1e6 / static_cast<double>(echoResults.sent) : 0;
        state.counters["server_cpu_us_per_msg_in"] = cpuPerIn;
        state.counters["server_cpu_us_per_msg_out"] = relayed > 0 ? relay.cpuSeconds * 1e6 / relayed : 0;
        state.counters["server_cpu_share"] = relay.cpuSeconds / kMeasure;
        state.counters["server_starved_share"] = relay.waitSeconds / kMeasure;
        state.counters["echo_cpu_share"] = echoResults.cpuSeconds / kMeasure;
        state.counters["echo_starved_share"] = echoResults.waitSeconds / kMeasure;
        state.counters["echo_cpu_us_per_msg"] = echoCpuPerMsg;
        state.counters["msgs_in_per_s"] = static_cast<double>(relay.sent) / kMeasure;
        state.counters["deliveries_per_s"] = relayed / kMeasure;
        RelayFigures figures;
        figures.clients = clients;
        figures.relayShare = relay.sent ? relayed / (static_cast<double>(relay.sent) * (kRoomSize - 1)) : 0.0;
        figures.echoShare = echoResults.sent ? static_cast<double>(echoResults.delivered) /
                                                   static_cast<double>(echoResults.sent)
                                             : 0.0;
        figures.p99Ratio = ratio;
        figures.cpuRatio = echoCpuPerMsg > 0 ? cpuPerIn / echoCpuPerMsg : 0.0;
        state.counters["delivered_share"] = figures.relayShare;
        state.counters["echo_delivered_share"] = figures.echoShare;
        state.counters["server_cpu_per_msg_over_echo"] = figures.cpuRatio;
        // Where the losses of the whole streaming phase happened.
        state.counters["lost_before_server"] = static_cast<double>(relay.sentAll) - static_cast<double>(counts.received);
        state.counters["server_dropped"] = static_cast<double>(counts.dropped);
        state.counters["server_datagrams_in_per_round"] =
            counts.rounds ? static_cast<double>(counts.datagramsIn) / static_cast<double>(counts.rounds) : 0.0;
        state.counters["server_deliveries_per_datagram_out"] =
            counts.datagramsOut ? static_cast<double>(counts.relayed) / static_cast<double>(counts.datagramsOut) : 0.0;
        state.counters["lost_after_server"] = static_cast<double>(counts.relayed) - static_cast<double>(relay.receivedAll);
        state.counters["server_socket_drops"] = static_cast<double>(relay.serverSocketDrops);
        state.counters["server_queue_kib"] = static_cast<double>(relay.serverQueuedBytes) / 1024.0;
        state.counters["client_queue_kib"] = static_cast<double>(relay.clientQueuedBytes) / 1024.0;
        state.counters["echo_server_queue_kib"] = static_cast<double>(echoResults.serverQueuedBytes) / 1024.0;
        state.counters["echo_client_queue_kib"] = static_cast<double>(echoResults.clientQueuedBytes) / 1024.0;
        state.counters["client_socket_drops"] = static_cast<double>(relay.clientSocketDrops);
        state.counters["echo_lost_before_server"] = static_cast<double>(echoResults.sentAll) - static_cast<double>(echoReceived);
        state.counters["echo_lost_after_server"] = static_cast<double>(echoSent) - static_cast<double>(echoResults.receivedAll);
        state.counters["echo_server_socket_drops"] = static_cast<double>(echoResults.serverSocketDrops);
        state.counters["echo_client_socket_drops"] = static_cast<double>(echoResults.clientSocketDrops);
        figures.offered = std::min(offeredShare(relay), offeredShare(echoResults));
        state.counters["offered_share"] = offeredShare(relay);
        state.counters["echo_offered_share"] = offeredShare(echoResults);
        const bool delivered = figures.relayShare >= kMinDelivered && figures.echoShare >= kMinDelivered;
        state.SetLabel(std::string(delivered ? "delivered" : "LOST MESSAGES") +
                       (figures.offered >= kMinOffered ? "" : ", GENERATORS FELL BEHIND") +
                       (raisedBoth ? "" : ", priority not raised"));
        g_relayFigures.push_back(figures);
    }
}
BENCHMARK(BM_RoomRelay)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool ok = true, offered = true;
    std::string line = "room relay against the bare echo:";
    for (const RelayFigures& f : g_relayFigures) {
        char text[200];
        std::snprintf(text, sizeof text,
                      " %d clients: delivered %.2f %% (echo %.2f %%) of %.1f %% of the load, p99 %.2fx, cpu/msg %.2fx;",
                      f.clients, f.relayShare * 100.0, f.echoShare * 100.0, f.offered * 100.0, f.p99Ratio, f.cpuRatio);
        line += text;
        ok = ok && f.relayShare >= kMinDelivered && f.echoShare >= kMinDelivered;
        offered = offered && f.offered >= kMinOffered;
    }
    if (!ok) line += " FAILED: less than 99.9 % delivered";
    if (!offered) line += " FAILED: the load generators sent less than 99 % of the load";
    ok = ok && offered;
    std::printf("%s\n", line.c_str());
    return ok ? 0 : 1;
}
