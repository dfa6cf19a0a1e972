// Latency of a flushed coin write (one key changed, then flush) on the store
// file, beside a bare SQLite commit of one row in the same journal mode on
// the same disk. Reports p50 and p99 of single operations in microseconds;
// the store's p99 must stay at or under 1 ms (a frame's small share), and at
// p50 and p99 within 1.2x the bare commit. Both files are read back after the
// run: each must hold the last value written. The ratios come last.

#include "platform/core/Log.h"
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

// p50 and p99 of the samples, µs, as counters of the run.
void reportPercentiles(benchmark::State& state, std::vector<double>& samplesUs, Run& run) {
    if (samplesUs.empty()) return;
    std::sort(samplesUs.begin(), samplesUs.end());
    auto at = [&](double q) { return samplesUs[static_cast<size_t>(q * static_cast<double>(samplesUs.size() - 1))]; };
    state.counters["p50_us"] = run.p50 = at(0.50);
    state.counters["p99_us"] = run.p99 = at(0.99);
    state.counters["max_us"] = samplesUs.back();
}

template <class Op>
void timeEach(benchmark::State& state, Run& run, Op&& op) {
    std::vector<double> samples;
    samples.reserve(kSamples);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        op();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    reportPercentiles(state, samples, run);
}

void BM_FlushedCoinWrite(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    const fs::path dir = benchDir("store");
    {
        std::unique_ptr<KeyValueStore> store = KeyValueStore::openFile((dir / "player.db").string());
        if (!store) {
            state.SkipWithError("cannot open the store");
            return;
        }
        // A profile of typical size around the coins.
        for (int i = 0; i < 200; ++i) store->setString("ArcadeLevelStars_" + std::to_string(i), std::to_string(i % 4));
        store->setString("AllCarsData", std::string(4000, 'c'));
        store->flush();
        int coins = 0;
        timeEach(state, g_store, [&] {
            store->setInt("AllCoins", coins += kCoinStep);
            if (!store->flush()) state.SkipWithError("flush failed");
        });
        g_store.written = coins;
    }
    if (std::unique_ptr<KeyValueStore> reopened = KeyValueStore::openFile((dir / "player.db").string()))
        g_store.readBack = reopened->getInt("AllCoins", -1);
    fs::remove_all(dir);
}
BENCHMARK(BM_FlushedCoinWrite)->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

void BM_BareSqliteCommit(benchmark::State& state) {
    const fs::path dir = benchDir("sqlite");
    sqlite3* db = nullptr;
    if (sqlite3_open((dir / "bare.db").string().c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("cannot open sqlite");
        return;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES ('AllCoins', ?1)", -1, &stmt, nullptr);
    int coins = 0;
    timeEach(state, g_bare, [&] {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, coins += kCoinStep);
        sqlite3_step(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    g_bare.written = coins;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (sqlite3_open((dir / "bare.db").string().c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* read = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = 'AllCoins'", -1, &read, nullptr) == SQLITE_OK &&
            sqlite3_step(read) == SQLITE_ROW)
            g_bare.readBack = sqlite3_column_int(read, 0);
        sqlite3_finalize(read);
    }
    sqlite3_close(db);
    fs::remove_all(dir);
}
BENCHMARK(BM_BareSqliteCommit)->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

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
