#pragma once
// A helper executable started as a child process with its stdout on a pipe,
// for the tests that kill a process at a chosen point and look at what it
// left on disk.

#include <chrono>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace testing_support {

// A helper process and what it printed so far.
struct HelperChild {
    pid_t pid = -1;
    int out = -1; // read end of its stdout while it is read
    std::string said;
};

inline HelperChild spawnHelperProcess(const char* exe, const std::vector<std::string>& args) {
    HelperChild child;
    int out[2];
    if (pipe(out) != 0) return child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe, argv.data());
        _exit(127);
    }
    close(out[1]);
    child.out = out[0];
    return child;
}

// Reads what the child prints until word appears (never, for an empty word) or the time is up.
inline void readFrom(HelperChild& child, std::string_view word, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    pollfd waitFor{child.out, POLLIN, 0};
    while ((word.empty() || child.said.find(word) == std::string::npos) &&
           std::chrono::steady_clock::now() < until && poll(&waitFor, 1, 100) >= 0) {
        if (!(waitFor.revents & (POLLIN | POLLHUP))) continue;
        char buffer[256];
        const ssize_t n = read(child.out, buffer, sizeof(buffer));
        if (n <= 0) break;
        child.said.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace testing_support
