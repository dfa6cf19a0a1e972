/*
 * Loads JSON text tables and looks up texts by key, falling back to the default locale.
 * initialize() lists the table files and loadNext() reads one per call, either as a frame task or
 * in a plain loop when there is no runtime. Once none are left, finish() selects the default
 * locale and announces it; only then can another be selected. Everything lives in one static State
 * without locking, and reset() replaces it while raising the generation, which stops a loader from
 * an earlier run.
 */
#include "platform/localization/Localization.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace platform {

namespace {

// The maps use std::less<> so that a string_view can be looked up without building a string.
struct State {
    Localization::Operation* operation = nullptr; // set once started
    uint64_t generation = 0;                      // bumped by reset, so old loaders stop
    std::vector<std::filesystem::path> pending; // tables still to read
    size_t total = 0;
    std::vector<LocaleInfo> locales;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> tables;
    std::string selected;
    std::set<std::string, std::less<>> warnedKeys; // "<locale>/<key>"
};

State& state() {
    static State s;
    return s;
}

// Reads one table; false (logged) when it is not a usable table.
bool loadTable(const std::filesystem::path& file, State& s) {
    std::ifstream in(file);
    // With exceptions turned off, bad syntax gives a discarded value instead of throwing. A file
    // that cannot be opened reads as empty input and ends the same way.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    const std::string where = "Localization: " + file.string();
    if (json.is_discarded() || !json.is_object()) {
        Log::error(where + " is not JSON");
        return false;
    }
    const auto code = json.find("code");
    const auto entries = json.find("entries");
    if (code == json.end() || !code->is_string() || code->get<std::string>().empty() || entries == json.end() ||
        !entries->is_object()) {
        Log::error(where + " needs a \"code\" and an \"entries\" object");
        return false;
    }
    const std::string localeCode = code->get<std::string>();
    // Files with the same code share one table, and a later file overwrites keys of an earlier
    // one. A bad entry is skipped without losing the rest.
    auto& table = s.tables[localeCode];
    for (const auto& [key, value] : entries->items()) {
        if (!value.is_string()) {
            Log::warning(where + ": entry " + key + " is not text");
            continue;
        }
        table[key] = value.get<std::string>();
    }
    const auto name = json.find("name");
    s.locales.push_back({localeCode, name != json.end() && name->is_string() ? name->get<std::string>() : localeCode});
    return true;
}

} // namespace

void Localization::finish(Operation& op) {
    State& s = state();
    // Sorted by code, so the list does not depend on file names.
    std::sort(s.locales.begin(), s.locales.end(), [](const LocaleInfo& a, const LocaleInfo& b) { return a.code < b.code; });
    // Also covers a folder without tables, where loadNext() never computes a progress.
    op.m_progress = 1;
    // Set before the event, because setSelectedLocale() refuses until the operation is done and a
    // listener may call it.
    op.m_done = true;
    if (!hasLocale(kDefaultLocale)) Log::error(std::string("Localization: no table for the default locale ") + kDefaultLocale);
    s.selected = kDefaultLocale;
    onSelectedLocaleChanged.raise(s.selected);
}

bool Localization::loadNext(uint64_t generation) {
    State& s = state();
    // True means there is nothing more to do. Without the generation test, a task left from before
    // a reset would also work through the new run's files.
    if (s.generation != generation || !s.operation) return true; // reset meanwhile
    Operation& op = *s.operation;
    if (s.pending.empty()) {
        finish(op);
        return true;
    }
    // A table that fails is logged and still removed, so one bad file cannot stall loading.
    loadTable(s.pending.front(), s);
    s.pending.erase(s.pending.begin());
    // With 4 files, the first call gives 1 - 3/4 = 0.25. The total is not zero here, since a file
    // was pending. finish() waits for the next call, so 4 files take 5 calls.
    op.m_progress = 1.0f - static_cast<float>(s.pending.size()) / static_cast<float>(s.total);
    return false;
}

const Localization::Operation& Localization::initialize() {
    State& s = state();
    // Later calls share the first call's operation until reset().
    if (s.operation) return *s.operation;
    static Operation operation;
    // The same static object serves each run, so the result of an earlier run must be cleared.
    operation = Operation{};
    s.operation = &operation;
    const std::filesystem::path folder = std::filesystem::path(Resources::dataRoot()) / kFolder;
    std::error_code ec;
    // If the folder cannot be opened, ec is set and the loop has no entries; loading then finishes
    // without tables.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") s.pending.push_back(entry.path());
    if (ec) Log::error("Localization: cannot read " + folder.string() + ": " + ec.message());
    // Directory order is unspecified; sorting fixes which file wins when two share a code.
    std::sort(s.pending.begin(), s.pending.end());
    s.total = s.pending.size();
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) {
        // No frame loop to spread the work over: load now.
        while (!loadNext(s.generation)) {
        }
        return operation;
    }
    // The generation is captured by value, so the task keeps the number of the run that created
    // it.
    runtime->addFrameTask([generation = s.generation] { return loadNext(generation); });
    return operation;
}

const std::vector<LocaleInfo>& Localization::locales() { return state().locales; }

bool Localization::hasLocale(std::string_view code) { return state().tables.find(code) != state().tables.end(); }

const std::string& Localization::selectedLocale() { return state().selected; }

bool Localization::setSelectedLocale(std::string_view code) {
    State& s = state();
    // A choice made earlier would be overwritten when finish() selects the default.
    if (!s.operation || !s.operation->isDone()) {
        Log::warning("Localization: not ready, cannot select " + std::string(code));
        return false;
    }
    if (!hasLocale(code)) {
        Log::warning("Locale not found: " + std::string(code));
        return false;
    }
    // Selecting the current locale succeeds without raising the event.
    if (s.selected == code) return true;
    s.selected = std::string(code);
    onSelectedLocaleChanged.raise(s.selected);
    return true;
}

std::string Localization::get(std::string_view key) {
    State& s = state();
    // Until loading ends the selected code is empty, which matches no table, so only default texts
    // already read are found.
    for (const std::string_view locale : {std::string_view(s.selected), std::string_view(kDefaultLocale)}) {
        auto table = s.tables.find(locale);
        if (table == s.tables.end()) continue;
        auto entry = table->second.find(key);
        if (entry != table->second.end()) return entry->second;
    }
    const std::string warnKey = s.selected + "/" + std::string(key);
    // The insert comes last, so a miss during loading does not use up the one warning for this
    // locale and key.
    if (s.operation && s.operation->isDone() && s.warnedKeys.insert(warnKey).second)
        Log::warning("Localization: no text for " + std::string(key) + " in " + s.selected);
    return std::string(key);
}

void Localization::reset() {
    State& s = state();
    // The generation must outlive the wipe; starting again from 0 could match a task that is still
    // scheduled.
    const uint64_t generation = s.generation + 1;
    s = State{};
    s.generation = generation;
}

} // namespace platform
