// The store's file and rows from arbitrary bytes. The first byte picks the
// form: a whole file as found on disk, or rows written into a good store
// behind its back. Opening never crashes, never deletes what it cannot read,
// and a store that opened keeps working.

#include "platform/store/KeyValueStore.h"

#include "FuzzSupport.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Splits the input into chunks at 0xff bytes.
std::vector<std::string> chunks(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xff) {
            out.emplace_back();
        } else {
            out.back().push_back(static_cast<char>(data[i]));
        }
    }
    return out;
}

void writeRows(const std::string& path, const std::vector<std::string>& parts) {
    {
        std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(path);
        if (!store) std::abort(); // a fresh file in a fresh folder always opens
        store->setInt("AllCoins", 100);
        store->setString("AllCarsData", "[]");
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries (key, type, value, checksum) VALUES (?1, ?2, ?3, ?4)", -1,
                       &insert, nullptr);
    // Each row: key, type, value, checksum (4 chunks); the value is text, an integer or a real by its first byte.
    for (std::size_t i = 0; i + 3 < parts.size(); i += 4) {
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        sqlite3_bind_text(insert, 1, parts[i].data(), static_cast<int>(parts[i].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, parts[i + 1].empty() ? 0 : static_cast<signed char>(parts[i + 1][0]));
        const std::string& value = parts[i + 2];
        const int kind = value.empty() ? 0 : value[0] % 3;
        if (kind == 0) sqlite3_bind_text(insert, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (kind == 1) sqlite3_bind_int64(insert, 3, std::strtoll(value.c_str() + 1, nullptr, 10));
        if (kind == 2) sqlite3_bind_double(insert, 3, std::strtod(value.c_str() + 1, nullptr));
        if (!parts[i + 3].empty()) sqlite3_bind_int64(insert, 4, std::strtoll(parts[i + 3].c_str(), nullptr, 10));
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzz_support::runtime();
    if (size == 0) return 0;
    const std::filesystem::path dir = fuzz_support::freshScratch("store");
    const std::string path = (dir / "player.db").string();
    if (data[0] & 1) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1),
                                                    static_cast<std::streamsize>(size - 1));
    } else {
        writeRows(path, chunks(data + 1, size - 1));
    }
    {
        platform::LogCapture log;
        std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(path);
        if (!store) {
            if (log.count(platform::LogLevel::Error) == 0) std::abort(); // a refusal always says why
            return 0;
        }
        (void)store->getInt("AllCoins");
        (void)store->getString("AllCarsData");
        store->setInt("AllCoins", 5);
        if (!store->flush()) {
            if (log.count(platform::LogLevel::Error) == 0) std::abort(); // a failed flush is never silent
            return 0;
        }
    }
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::openFile(path);
    if (!store || store->getInt("AllCoins", -1) != 5) std::abort(); // what was flushed reads back
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
