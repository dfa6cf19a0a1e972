#include "platform/store/KeyValueStore.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <pwd.h>
#include <vector>

namespace platform {
namespace {

// Value of the "type" column.
constexpr int TYPE_INT = 0;
constexpr int TYPE_FLOAT = 1;
constexpr int TYPE_STRING = 2;

// Another process holding the file locked is an error, not a reason to stall a frame for long.
constexpr int BUSY_TIMEOUT_MS = 250;

constexpr const char* CREATE_TABLE_SQL =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";

// Owns one prepared statement.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    int prepareResult() const { return m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// The database file exists but is not something we can read as a store.
bool isNotAStore(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string sqliteMessage(sqlite3* db, int rc) {
    if (db && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
    return sqlite3_errstr(rc);
}

// Runs SQL that carries no user data (schema, pragmas, transaction control).
int execFixed(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string envValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

const passwd* currentUserEntry(passwd& entry, std::vector<char>& buffer) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0) return nullptr;
    return result;
}

// The login name, usable as a file name.
std::string userFileName() {
    std::string name;
    passwd entry{};
    std::vector<char> buffer;
    if (const passwd* user = currentUserEntry(entry, buffer); user && user->pw_name) name = user->pw_name;
    if (name.empty()) {
        char login[256] = {};
        if (getlogin_r(login, sizeof(login)) == 0) name = login;
    }
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (!plain) c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "player";
    return name;
}

std::string homeDirectory() {
    std::string home = envValue("HOME");
    if (!home.empty()) return home;
    passwd entry{};
    std::vector<char> buffer;
    if (const passwd* user = currentUserEntry(entry, buffer); user && user->pw_dir) home = user->pw_dir;
    return home;
}

// "<path>.corrupt", numbered when an earlier one is still there.
std::string asidePath(const std::string& path) {
    std::string candidate = path + ".corrupt";
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(candidate, ec) && n < 1000; ++n) {
        candidate = path + ".corrupt." + std::to_string(n);
    }
    return candidate;
}

struct CurrentSlot {
    // The log must outlive the store: the store may log while it flushes at exit.
    CurrentSlot() { (void)Log::consoleEnabled(); }
    std::unique_ptr<KeyValueStore> store;
};

CurrentSlot& currentSlot() {
    static CurrentSlot slot;
    return slot;
}

} // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::openMemory() { return std::unique_ptr<KeyValueStore>(new KeyValueStore()); }

std::unique_ptr<KeyValueStore> KeyValueStore::openFile(const std::string& path) {
    if (path.empty()) {
        Log::error("KeyValueStore: no path given for the store file");
        return nullptr;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            Log::error("KeyValueStore: cannot create the folder '" + parent.string() + "': " + ec.message());
            return nullptr;
        }
    }

    bool notAStore = false;
    if (std::unique_ptr<KeyValueStore> store = openDatabase(path, notAStore)) return store;
    if (!notAStore) return nullptr;

    // Keep the user's data: move the unreadable file (and any journal that belongs to it) aside.
    const std::string aside = asidePath(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        Log::error("KeyValueStore: '" + path + "' is not a readable store and cannot be moved aside: " + ec.message());
        return nullptr;
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code journalError;
        if (std::filesystem::exists(path + suffix, journalError)) {
            std::filesystem::rename(path + suffix, aside + suffix, journalError);
        }
    }
    Log::error("KeyValueStore: '" + path + "' is not a readable store; moved it to '" + aside + "' and started empty");
    return openDatabase(path, notAStore);
}

std::unique_ptr<KeyValueStore> KeyValueStore::openDatabase(const std::string& path, bool& notAStore) {
    notAStore = false;
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->m_path = path;
    int rc = sqlite3_open_v2(path.c_str(), &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const char* what) -> std::unique_ptr<KeyValueStore> {
        notAStore = isNotAStore(rc);
        if (!notAStore) {
            Log::error(std::string("KeyValueStore: cannot ") + what + " '" + path + "': " + sqliteMessage(store->m_db, rc));
        }
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail("open");
    sqlite3_busy_timeout(store->m_db, BUSY_TIMEOUT_MS);

    // Rollback journal with a full sync on every commit: a committed flush survives a crash.
    if ((rc = execFixed(store->m_db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail("configure");
    if ((rc = execFixed(store->m_db, CREATE_TABLE_SQL)) != SQLITE_OK) return fail("prepare the table of");

    {
        Statement check(store->m_db, "PRAGMA quick_check");
        rc = check.prepareResult();
        if (!check.ok()) return fail("check");
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail("check");
        const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
        if (!verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok") {
            notAStore = true;
            return nullptr;
        }
    }

    if (!store->loadRows()) {
        rc = sqlite3_errcode(store->m_db);
        return fail("read");
    }
    return store;
}

bool KeyValueStore::loadRows() {
    Statement select(m_db, "SELECT key, type, value FROM entries");
    if (!select.ok()) return false;
    sqlite3_stmt* stmt = select.get();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* keyText = sqlite3_column_text(stmt, 0);
        if (!keyText) continue;
        std::string key(reinterpret_cast<const char*>(keyText), static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        const int type = sqlite3_column_int(stmt, 1);
        const int storage = sqlite3_column_type(stmt, 2);
        bool readable = false;
        if (type == TYPE_INT && storage == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(stmt, 2);
            if (value >= INT_MIN && value <= INT_MAX) {
                m_values[key] = static_cast<int>(value);
                readable = true;
            }
        } else if (type == TYPE_FLOAT && storage == SQLITE_FLOAT) {
            const double value = sqlite3_column_double(stmt, 2);
            if (!std::isfinite(value) || std::fabs(value) <= FLT_MAX) {
                m_values[key] = static_cast<float>(value);
                readable = true;
            }
        } else if (type == TYPE_FLOAT && storage == SQLITE_INTEGER) {
            // A NaN, stored as its bit pattern (SQLite turns a NaN real into NULL).
            const sqlite3_int64 bits = sqlite3_column_int64(stmt, 2);
            if (bits >= 0 && bits <= static_cast<sqlite3_int64>(UINT32_MAX)) {
                m_values[key] = std::bit_cast<float>(static_cast<uint32_t>(bits));
                readable = true;
            }
        } else if (type == TYPE_STRING && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            const void* data = storage == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(stmt, 2))
                                                      : sqlite3_column_blob(stmt, 2);
            const int size = sqlite3_column_bytes(stmt, 2);
            m_values[key] = data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
            readable = true;
        }
        if (!readable) Log::warning("KeyValueStore: ignoring the unreadable stored value of key '" + key + "'");
    }
    return rc == SQLITE_DONE;
}

KeyValueStore::~KeyValueStore() {
    if (m_db) {
        if (m_clearPending || !m_pending.empty()) flush();
        sqlite3_close_v2(m_db);
    }
}

std::string KeyValueStore::defaultPath() {
    if (std::string path = envValue("DRIVEGAME_STORE_PATH"); !path.empty()) return path;
    const std::filesystem::path file = std::filesystem::path("drivegame") / (userFileName() + ".db");
    // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
    const std::string dataHome = envValue("XDG_DATA_HOME");
    if (!dataHome.empty() && dataHome.front() == '/') return (std::filesystem::path(dataHome) / file).string();
    const std::string home = homeDirectory();
    if (!home.empty()) return (std::filesystem::path(home) / ".local" / "share" / file).string();
    return file.string(); // no home known: the working directory
}

KeyValueStore& KeyValueStore::current() {
    std::unique_ptr<KeyValueStore>& store = currentSlot().store;
    if (!store) {
        const std::string path = defaultPath();
        store = openFile(path);
        if (!store) {
            Log::error("KeyValueStore: cannot open the store '" + path + "'; this session's data stays in memory only");
            store = openMemory();
        }
    }
    return *store;
}

void KeyValueStore::setCurrent(std::unique_ptr<KeyValueStore> store) { currentSlot().store = std::move(store); }

bool KeyValueStore::hasKey(const std::string& key) const { return m_values.find(key) != m_values.end(); }

void KeyValueStore::deleteKey(const std::string& key) {
    if (m_values.erase(key) > 0) markChanged(key);
}

void KeyValueStore::deleteAll() {
    m_values.clear();
    m_pending.clear();
    m_clearPending = true;
}

int KeyValueStore::getInt(const std::string& key, int defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float KeyValueStore::getFloat(const std::string& key, float defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string KeyValueStore::getString(const std::string& key, const std::string& defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

void KeyValueStore::setInt(const std::string& key, int value) {
    m_values[key] = value;
    markChanged(key);
}

void KeyValueStore::setFloat(const std::string& key, float value) {
    m_values[key] = value;
    markChanged(key);
}

void KeyValueStore::setString(const std::string& key, const std::string& value) {
    m_values[key] = value;
    markChanged(key);
}

void KeyValueStore::markChanged(const std::string& key) { m_pending.insert(key); }

bool KeyValueStore::flush() {
    if (!m_db) {
        m_pending.clear();
        m_clearPending = false;
        return true;
    }
    if (!m_clearPending && m_pending.empty()) return true;

    int rc = execFixed(m_db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && m_clearPending) rc = execFixed(m_db, "DELETE FROM entries");
    if (rc == SQLITE_OK) {
        Statement upsert(m_db, "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)");
        Statement remove(m_db, "DELETE FROM entries WHERE key = ?1");
        rc = !upsert.ok() ? upsert.prepareResult() : remove.prepareResult();
        for (auto key = m_pending.begin(); rc == SQLITE_OK && key != m_pending.end(); ++key) {
            const auto entry = m_values.find(*key);
            sqlite3_stmt* stmt = entry == m_values.end() ? remove.get() : upsert.get();
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            rc = bindText(stmt, 1, *key);
            if (rc == SQLITE_OK && entry != m_values.end()) {
                const Value& value = entry->second;
                if (const int* i = std::get_if<int>(&value)) {
                    rc = sqlite3_bind_int(stmt, 2, TYPE_INT);
                    if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 3, *i);
                } else if (const float* f = std::get_if<float>(&value)) {
                    rc = sqlite3_bind_int(stmt, 2, TYPE_FLOAT);
                    if (rc == SQLITE_OK) {
                        rc = std::isnan(*f) ? sqlite3_bind_int64(stmt, 3, std::bit_cast<uint32_t>(*f))
                                            : sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
                    }
                } else {
                    rc = sqlite3_bind_int(stmt, 2, TYPE_STRING);
                    if (rc == SQLITE_OK) rc = bindText(stmt, 3, std::get<std::string>(value));
                }
            }
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(stmt);
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
        }
    }
    if (rc == SQLITE_OK) rc = execFixed(m_db, "COMMIT");
    if (rc != SQLITE_OK) {
        const std::string message = sqliteMessage(m_db, rc);
        if (!sqlite3_get_autocommit(m_db)) execFixed(m_db, "ROLLBACK");
        const size_t changes = m_pending.size() + (m_clearPending ? 1 : 0);
        Log::error("KeyValueStore: cannot write to '" + m_path + "' (" + message + "); " + std::to_string(changes) +
                   (changes == 1 ? " change stays" : " changes stay") + " pending");
        return false;
    }
    m_pending.clear();
    m_clearPending = false;
    return true;
}

} // namespace platform
