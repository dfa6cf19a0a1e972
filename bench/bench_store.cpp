// Latency of a flushed coin write (one key changed, then flush) on the store
// file, beside a bare SQLite commit of one row in the same journal mode on
// the same disk. Reports p50 and p99 of single operations in microseconds;
// the store's p99 must stay at or under 1 ms (a frame's small share).

#include "platform/base/Log.h"
#include "platform/store/KeyValueStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr int kSamples = 2000; // operations timed per run

fs::path benchDir(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("bench-store-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// p50 and p99 of the samples, µs, as counters of the run.
void reportPercentiles(benchmark::State& state, std::vector<double>& samplesUs) {
    if (samplesUs.empty()) return;
    std::sort(samplesUs.begin(), samplesUs.end());
    auto at = [&](double q) { return samplesUs[static_cast<size_t>(q * static_cast<double>(samplesUs.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = samplesUs.back();
}

template <class Op>
void timeEach(benchmark::State& state, Op&& op) {
    std::vector<double> samples;
    samples.reserve(kSamples);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        op();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    reportPercentiles(state, samples);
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
        timeEach(state, [&] {
            store->setInt("AllCoins", coins += 25);
            if (!store->flush()) state.SkipWithError("flush failed");
        });
    }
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
    timeEach(state, [&] {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, coins += 25);
        sqlite3_step(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    fs::remove_all(dir);
}
BENCHMARK(BM_BareSqliteCommit)->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
