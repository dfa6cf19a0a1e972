#pragma once
// A room server run as a child process (the game's --host option, tests and
// benchmarks). The child listens on the given port, or on one the system
// picks (port 0); start() returns once it serves and reports the port.
// The destructor stops it (SIGTERM, then waits).

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class ServerProcess {
public:
    struct Options {
        std::string executable;          // path of roomserver
        std::string bindAddress = "127.0.0.1";
        uint16_t port = 0;               // 0: any free port
        int maxClients = 0;              // 0: the server's default
        std::string logFile;             // the server's warnings and errors; empty: /dev/null
        int cpu = -1;                    // pin the server to this processor (-1: anywhere)
        std::string marketJournal;       // the server's market journal file; empty: none
    };

    // nullptr (logged) when the server did not start within a few seconds.
    static std::unique_ptr<ServerProcess> start(const Options& options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    uint16_t port() const { return m_port; }
    int pid() const { return m_pid; }
    bool running() const;
    // Stops the server; true when it exited cleanly. Its last output line
    // (the summary) is kept in summary().
    bool stop();
    const std::string& summary() const { return m_summary; }
    // User plus system processor time the server used so far, s.
    double cpuSeconds() const { return m_pid > 0 ? cpuSecondsOf(m_pid) : 0.0; }
    // The same for any process of this machine (0 when it is gone).
    static double cpuSecondsOf(int pid);

    // The roomserver beside the running program, on the port of that region of
    // NetworkRegions, listening on every interface (a local game others join);
    // with a market journal file its unfinished trades survive a restart.
    static std::unique_ptr<ServerProcess> hostRegion(const std::string& region, const std::string& marketJournal = "");

    // An executable named `name` in the folder of the running program.
    static std::string besideThisProgram(const std::string& name);

private:
    ServerProcess() = default;
    int m_pid = -1;
    int m_stdout = -1;
    uint16_t m_port = 0;
    std::string m_summary;
    bool m_exitedCleanly = false;
};

} // namespace platform
