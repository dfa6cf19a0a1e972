// Latency of a flushed coin write (one key changed, then flush) on the store
// file, beside a bare SQLite commit of one row in the same journal mode on
// the same disk. Reports p50 and p99 of single operations in microseconds;
// the store's p99 must stay at or under 1 ms (a frame's small share), and at
// p50 and p99 within 1.2x the bare commit. Both files are read back after the
// run: each must hold the last value written. The ratios come last.

#include "platform/base/Log.h"
#include "platform/store/KeyValueStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr int kSamples = 2000; // operations timed per run
constexpr int kCoinStep = 25;

struct Run {
    double p50 = 0, p99 = 0; // µs
    int written = 0;         // last value written
    int readBack = -1;       // what the file held afterwards
};
Run g_store, g_bare;

fs::path benchDir(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("bench-store-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// p50 and p99 of the samples, µs, as counters of the run (names with the prefix).
void reportPercentiles(benchmark::State& state, const std::string& prefix, std::vector<double>& samplesUs, Run& run) {
    if (samplesUs.empty()) return;
    std::sort(samplesUs.begin(), samplesUs.end());
    auto at = [&](double q) { return samplesUs[static_cast<size_t>(q * static_cast<double>(samplesUs.size() - 1))]; };
    state.counters[prefix + "p50_us"] = run.p50 = at(0.50);
    state.counters[prefix + "p99_us"] = run.p99 = at(0.99);
    state.counters[prefix + "max_us"] = samplesUs.back();
}

template <class Op>
double timeOnce(Op&& op) {
    const auto start = std::chrono::steady_clock::now();
    op();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// A bare SQLite table of one row in the store's journal mode.
struct BareDb {
    sqlite3* db = nullptr;
    sqlite3_stmt* write = nullptr;
    bool open(const fs::path& path) {
        if (sqlite3_open(path.string().c_str(), &db) != SQLITE_OK) return false;
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                         "CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)", nullptr, nullptr, nullptr);
        return sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES ('AllCoins', ?1)", -1, &write, nullptr) == SQLITE_OK;
    }
    void commit(int value) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_reset(write);
        sqlite3_bind_int(write, 1, value);
        sqlite3_step(write);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~BareDb() {
        sqlite3_finalize(write);
        sqlite3_close(db);
    }
};

int readBareValue(const fs::path& path) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open(path.string().c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* read = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = 'AllCoins'", -1, &read, nullptr) == SQLITE_OK &&
            sqlite3_step(read) == SQLITE_ROW)
            value = sqlite3_column_int(read, 0);
        sqlite3_finalize(read);
    }
    sqlite3_close(db);
    return value;
}

// The two sides take turns, one operation each, so a busy machine slows both alike.
void BM_FlushedCoinWriteBesideBareCommit(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    const fs::path dir = benchDir("store");
    const fs::path storePath = dir / "player.db", barePath = dir / "bare.db";
    {
        std::unique_ptr<KeyValueStore> store = KeyValueStore::openFile(storePath.string());
        BareDb bare;
        if (!store || !bare.open(barePath)) {
            state.SkipWithError("cannot open the store or the bare database");
            return;
        }
        // A profile of typical size around the coins.
        for (int i = 0; i < 200; ++i) store->setString("ArcadeLevelStars_" + std::to_string(i), std::to_string(i % 4));
        store->setString("AllCarsData", std::string(4000, 'c'));
        store->flush();
        std::vector<double> storeSamples, bareSamples;
        storeSamples.reserve(kSamples);
        bareSamples.reserve(kSamples);
        int storeCoins = 0, bareCoins = 0;
        for (auto _ : state) {
            storeSamples.push_back(timeOnce([&] {
                store->setInt("AllCoins", storeCoins += kCoinStep);
                if (!store->flush()) state.SkipWithError("flush failed");
            }));
            bareSamples.push_back(timeOnce([&] { bare.commit(bareCoins += kCoinStep); }));
        }
        reportPercentiles(state, "store_", storeSamples, g_store);
        reportPercentiles(state, "bare_", bareSamples, g_bare);
        g_store.written = storeCoins;
        g_bare.written = bareCoins;
    }
    if (std::unique_ptr<KeyValueStore> reopened = KeyValueStore::openFile(storePath.string()))
        g_store.readBack = reopened->getInt("AllCoins", -1);
    g_bare.readBack = readBareValue(barePath);
    fs::remove_all(dir);
}
BENCHMARK(BM_FlushedCoinWriteBesideBareCommit)->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool sameWork = g_store.written == kSamples * kCoinStep && g_bare.written == g_store.written &&
                          g_store.readBack == g_store.written && g_bare.readBack == g_bare.written;
    if (!sameWork) {
        std::printf("the two sides did not do the same work: store wrote %d (file holds %d), bare wrote %d (file "
                    "holds %d)\n", g_store.written, g_store.readBack, g_bare.written, g_bare.readBack);
        return 1;
    }
    if (g_bare.p50 <= 0 || g_bare.p99 <= 0) return 1;
    std::printf("flushed store write / bare SQLite commit: p50 %.2fx (%.1f / %.1f us), p99 %.2fx (%.1f / %.1f us)\n",
                g_store.p50 / g_bare.p50, g_store.p50, g_bare.p50, g_store.p99 / g_bare.p99, g_store.p99, g_bare.p99);
    return 0;
}
