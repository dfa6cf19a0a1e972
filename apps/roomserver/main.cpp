// roomserver: hosts the lobbies and rooms of the online game.
//   roomserver [--port P] [--bind ADDR] [--max-clients N] [--market-journal FILE]
// Prints "roomserver listening on ADDR:PORT" once it serves (with --port 0
// the port is the one the system chose), and a summary when it stops on
// SIGINT or SIGTERM.

#include "RoomServer.h"

#include "platform/base/Log.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

constexpr uint32_t kServiceTimeoutMs = 5; // longest wait for traffic before the periodic work runs

void usage() {
    std::puts("usage: roomserver [--port P] [--bind ADDR] [--max-clients N] [--market-journal FILE]\n"
              "  --port P         UDP port (default 47800; 0: any free port)\n"
              "  --bind ADDR      address to listen on (default 0.0.0.0)\n"
              "  --max-clients N  players served at once; more are refused (default 2000)\n"
              "  --market-journal FILE  keeps car sales in progress across a restart (default: none)");
}

bool parseInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    roomserver::ServerConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (a == "--port" && hasValue && parseInt(argv[i + 1], 0, 65535, v)) {
            config.port = static_cast<uint16_t>(v);
            ++i;
        } else if (a == "--bind" && hasValue) {
            config.bindAddress = argv[++i];
        } else if (a == "--max-clients" && hasValue && parseInt(argv[i + 1], 1, 4000, v)) {
            config.maxClients = static_cast<int>(v);
            ++i;
        } else if (a == "--market-journal" && hasValue) {
            config.marketJournal = argv[++i];
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            platform::Log::error("Unknown or invalid argument '" + a + "'");
            usage();
            return 2;
        }
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    roomserver::RoomServer server(config);
    if (!server.start()) return 1;
    std::printf("roomserver listening on %s:%u\n", config.bindAddress.c_str(), static_cast<unsigned>(server.port()));
    while (!g_stop) server.serviceOnce(kServiceTimeoutMs);
    const roomserver::ServerStats& stats = server.stats();
    auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    std::printf("roomserver stopped: %llu messages received, %llu relayed, %llu dropped (streams: %llu received, "
                "%llu relayed; %llu datagrams in, %llu out, %llu rounds)\n",
                n(stats.received), n(stats.relayed), n(stats.dropped), n(stats.streamsReceived), n(stats.streamsRelayed),
                n(stats.datagramsIn), n(stats.datagramsOut), n(stats.rounds));
    return 0;
}
