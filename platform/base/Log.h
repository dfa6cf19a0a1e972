#pragma once
// Log with three levels. Messages go to every installed sink; the console
// sink is installed by default. Tests install a LogCapture to assert on the
// exact text a component writes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
};

namespace Log {
void info(std::string_view message);
void warning(std::string_view message);
void error(std::string_view message);
void write(LogLevel level, std::string_view message);

// Console output on or off (on by default; quiet runs turn it off).
void setConsoleEnabled(bool enabled);
bool consoleEnabled();
} // namespace Log

// Collects every entry written while it lives. Nested captures each see all.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return m_entries; }
    bool contains(LogLevel level, std::string_view message) const;
    bool contains(std::string_view message) const;
    size_t count(LogLevel level) const;
    size_t count(std::string_view message) const;
    void clear() { m_entries.clear(); }

private:
    friend void Log::write(LogLevel, std::string_view);
    std::vector<LogEntry> m_entries;
};

} // namespace platform
