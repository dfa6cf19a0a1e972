/*
 * Delivers each message first to the live captures and then, if the console is on, to a standard
 * stream. The level helpers all go through write, and the console switch and capture list share
 * one function-local state. A capture enters that list when constructed and leaves it when
 * destroyed, so it must stay at one address in between.
 */
#include "platform/base/Log.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {
struct LogState {
    bool console = true;
    std::vector<LogCapture*> captures;
};
// Built on the first call, so static initialisers in other source files can already log.
LogState& state() {
    static LogState s;
    return s;
}
const char* prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
    }
    // Reached only by a value outside the three enumerators.
    return "";
}
} // namespace

void Log::write(LogLevel level, std::string_view message) {
    LogState& s = state();
    for (LogCapture* c : s.captures) c->m_entries.push_back({level, std::string(message)});
    if (s.console) {
        std::FILE* out = level == LogLevel::Info ? stdout : stderr;
        // The precision limits the read to the view's length, because a string_view need not end
        // in a null byte.
        std::fprintf(out, "%s%.*s\n", prefix(level), static_cast<int>(message.size()), message.data());
    }
}
void Log::info(std::string_view message) { write(LogLevel::Info, message); }
void Log::warning(std::string_view message) { write(LogLevel::Warning, message); }
void Log::error(std::string_view message) { write(LogLevel::Error, message); }
void Log::setConsoleEnabled(bool enabled) { state().console = enabled; }
bool Log::consoleEnabled() { return state().console; }

LogCapture::LogCapture() { state().captures.push_back(this); }
LogCapture::~LogCapture() {
    auto& v = state().captures;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
// The whole text must match: a capture holding "load failed" does not contain "load".
bool LogCapture::contains(LogLevel level, std::string_view message) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const LogEntry& e) { return e.level == level && e.message == message; });
}
bool LogCapture::contains(std::string_view message) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const LogEntry& e) { return e.message == message; });
}
size_t LogCapture::count(LogLevel level) const {
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const LogEntry& e) { return e.level == level; }));
}
size_t LogCapture::count(std::string_view message) const {
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const LogEntry& e) { return e.message == message; }));
}

} // namespace platform
