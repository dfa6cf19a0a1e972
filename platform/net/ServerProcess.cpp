/*
 * Runs a room server as a child process, held by its process id and the read end of a pipe on its
 * standard output. Starting blocks until the child prints the line with its port, or fails on
 * timeout or end of output. Stopping asks the child to end, forces it if needed, then keeps the
 * last line left in the pipe as its summary. The destructor also stops the child, so a failed
 * start cleans up by dropping the object.
 */
#include "platform/net/ServerProcess.h"

#include "platform/base/Log.h"
#include "platform/net/NetworkRegions.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
constexpr int kStartTimeoutMs = 5000; // the child must report its port within this time
constexpr int kStopTimeoutMs = 5000;  // after SIGTERM; then SIGKILL
constexpr const char* kListening = "listening on ";

// Reads what is available within timeoutMs into text; false on end of file or timeout.
bool readSome(int fd, std::string& text, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // A timeout of 0 takes only what is already in the pipe. A closed pipe wakes poll too, and the
    // read then returns 0.
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    text.append(buffer, static_cast<size_t>(n));
    return true;
}
} // namespace

// Swaps the file name of the running program for the given one: "/opt/game/play" and "roomserver"
// give "/opt/game/roomserver". readlink adds no terminator, so the string is built from the
// returned length. If the link cannot be read, the bare name is returned.
std::string ServerProcess::besideThisProgram(const std::string& name) {
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return name;
    std::string self(path.data(), static_cast<size_t>(n));
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + name;
}

std::unique_ptr<ServerProcess> ServerProcess::hostRegion(const std::string& regionCode, const std::string& marketJournal) {
    const NetworkRegion* region = NetworkRegions::instance().find(regionCode);
    // The range is checked before the cast to 16 bits, where 65536 would turn into 0.
    if (!region || region->port <= 0 || region->port > 65535) {
        Log::error("[Net] No region '" + regionCode + "' with a port to host");
        return nullptr;
    }
    Options options;
    options.executable = besideThisProgram("roomserver");
    options.bindAddress = "0.0.0.0";
    options.port = static_cast<uint16_t>(region->port);
    options.marketJournal = marketJournal;
    std::unique_ptr<ServerProcess> server = start(options);
    if (server)
        Log::info("[Net] Hosting region '" + regionCode + "': room server on port " + std::to_string(server->port()) +
                  (marketJournal.empty() ? std::string(", no market journal") : ", market journal " + marketJournal));
    return server;
}

std::unique_ptr<ServerProcess> ServerProcess::start(const Options& options) {
    // Checked before forking, because a failed exec in the child would show up here only as
    // missing output.
    if (access(options.executable.c_str(), X_OK) != 0) {
        Log::error("[Net] No room server at '" + options.executable + "'");
        return nullptr;
    }
    std::vector<std::string> args = {options.executable, "--port", std::to_string(options.port), "--bind",
                                     options.bindAddress};
    if (options.maxClients > 0) {
        args.push_back("--max-clients");
        args.push_back(std::to_string(options.maxClients));
    }
    if (!options.marketJournal.empty()) {
        args.push_back("--market-journal");
        args.push_back(options.marketJournal);
    }
    int out[2];
    if (pipe(out) != 0) {
        Log::error("[Net] Cannot make a pipe for the room server");
        return nullptr;
    }
    const std::string logFile = options.logFile.empty() ? "/dev/null" : options.logFile;
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change from here until exec.
    // The array is built before the fork because allocating in the child is not async-signal-safe.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        Log::error("[Net] Cannot start the room server");
        return nullptr;
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls until exec. The server ends with its parent,
        // so a test or game that dies leaves no server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal will come; a changed parent
        // id reveals that case.
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const int err = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
            close(err);
        }
        if (options.cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(options.cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        execv(options.executable.c_str(), argv.data());
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent kept its own write end open, a child that died early would never produce
    // end of file, and the start would wait out its full timeout.
    close(out[1]);
    std::unique_ptr<ServerProcess> server(new ServerProcess());
    server->m_pid = pid;
    server->m_stdout = out[0];

    std::string text;
    // One fixed deadline for the whole start, so a child that keeps logging cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // Log lines (e.g. the socket buffers granted) may come first.
    auto listening = [&] {
        const size_t at = text.find(kListening);
        return at != std::string::npos && text.find('\n', at) != std::string::npos;
    };
    while (!listening()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readSome(server->m_stdout, text, static_cast<int>(left.count()))) break;
    }
    const size_t at = text.find(kListening);
    const size_t colon = at == std::string::npos ? std::string::npos : text.find(':', at);
    if (colon == std::string::npos) {
        Log::error("[Net] The room server did not start (see " + logFile + ")");
        return nullptr; // the destructor stops the child
    }
    server->m_port = static_cast<uint16_t>(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
    return server;
}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::running() const {
    if (m_pid <= 0) return false;
    int status = 0;
    // With WNOHANG, 0 means the child has not ended; an exit or an error counts as not running.
    return waitpid(m_pid, &status, WNOHANG) == 0;
}

bool ServerProcess::stop() {
    // A repeated call, such as the destructor's after an explicit stop, returns the stored result
    // and signals nobody.
    if (m_pid <= 0) return m_exitedCleanly;
    kill(m_pid, SIGTERM);
    int status = 0;
    bool exited = false;
    // At most 500 checks with 10 ms sleeps, about 5 s in total.
    for (int waited = 0; waited < kStopTimeoutMs; waited += 10) {
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || r < 0) {
            exited = r == m_pid;
            break;
        }
        usleep(10'000);
    }
    if (!exited) {
        kill(m_pid, SIGKILL);
        // This wait may block because SIGKILL cannot be caught or ignored.
        waitpid(m_pid, &status, 0);
    }
    // Clean means that the server handled SIGTERM and exited with code 0; death by a signal does
    // not count.
    m_exitedCleanly = exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string rest;
    while (readSome(m_stdout, rest, 0)) {}
    close(m_stdout);
    m_stdout = -1;
    m_pid = -1;
    std::istringstream lines(rest);
    // Later lines overwrite earlier ones, so the last line with text wins; with none, the summary
    // stays as it was.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) m_summary = line;
    return m_exitedCleanly;
}

double ServerProcess::cpuSecondsOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself contain spaces or ")", so only the
    // last ")" reliably ends it. A process that does not exist gives empty text and 0.0.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    // Skipping ") " makes the state the first field read, which is why the count below starts at
    // 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields after the name: state is the 3rd of the line; utime and stime are the 14th and 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    // The sum is in clock ticks: 250 ticks at 100 per second are 2.5 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace platform
