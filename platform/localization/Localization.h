#pragma once
// Localised strings: one table per locale, read from
// data/localization/<code>.json ({"code", "name", "entries": {key: text}}).
//
// Start-up is asynchronous: initialize() queues the loading on the current
// runtime, one table per frame, and returns the operation; code that needs
// the tables waits for isDone() in a routine without blocking the frame.
// When loading ends, the default locale "en" is selected. Selecting a locale
// that has no table logs "Locale not found: <code>" and keeps the current
// one. A key missing from the selected table falls back to English, then to
// the key itself. Main thread only.

#include "platform/core/Event.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct LocaleInfo {
    std::string code; // "en", "ro", "es", "fr"
    std::string name; // in its own language, "Română"
};

class Localization {
public:
    static constexpr const char* kDefaultLocale = "en";
    static constexpr const char* kFolder = "localization"; // below the data root

    class Operation {
    public:
        bool isDone() const { return m_done; }
        float progress() const { return m_progress; } // 0..1
    private:
        friend class Localization;
        bool m_done = false;
        float m_progress = 0;
    };

    // Starts loading on the first call (later calls return the same operation).
    static const Operation& initialize();
    static bool isInitialized() { return initialize().isDone(); }

    static const std::vector<LocaleInfo>& locales();
    static bool hasLocale(std::string_view code);
    static const std::string& selectedLocale();
    // False (logged, selection kept) when there is no such table or loading has not finished.
    static bool setSelectedLocale(std::string_view code);
    // The text of a key in the selected locale.
    static std::string get(std::string_view key);

    // Raised with the new code after every change of the selected locale.
    static inline Event<const std::string&> onSelectedLocaleChanged;

    // Everything forgotten (test fixtures).
    static void reset();

private:
    static bool loadNext(uint64_t generation); // true when loading has finished
    static void finish(Operation& op);
};

} // namespace platform
