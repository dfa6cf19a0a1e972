/*
 * Keeps all keys and values in memory and saves changes to an SQLite file, one transaction per
 * flush. Opening takes a lock file, checks the header, opens and checks the database and loads its
 * rows into m_values; a file that is not a store is renamed aside first. Getters read memory only.
 * Setters and deletions change m_values and note the key in m_pending, and flush writes or deletes
 * the row of each noted key. A non-empty m_unsavedReason makes flush refuse; a null m_db without a
 * reason is a store meant for memory only.
 */
#include "platform/store/KeyValueStore.h"

#include "platform/base/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <pwd.h>
#include <vector>

namespace platform {
namespace {

// Value of the "type" column.
constexpr int TYPE_INT = 0;
// These numbers are written to the file and go into the checksums, so renumbering them would make
// saved rows unreadable.
constexpr int TYPE_FLOAT = 1;
constexpr int TYPE_STRING = 2;

// Another connection holding the write lock during a flush is an error, not a reason to stall a frame for long.
constexpr int BUSY_TIMEOUT_MS = 250;
// Step of the wait for the hold of another process, ms.
constexpr int LOCK_POLL_MS = 10;
// Gives up numbering moved-aside files long before the folder fills up with them.
constexpr int MAX_ASIDE_NUMBER = 1000000;

// user_version of a store whose every row carries a checksum.
constexpr int VERSION_CHECKSUMS = 1;

// The value column has no declared type, so SQLite keeps the storage class each value was bound
// with. loadRows relies on that to tell a NaN, kept as an integer, from a real.
constexpr const char* CREATE_TABLE_SQL = "CREATE TABLE IF NOT EXISTS entries "
                                         "(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value, checksum INTEGER)";

// Owns one prepared statement.
class Statement {
public:
    // A failed preparation leaves m_stmt null, which sqlite3_finalize accepts, so the destructor
    // needs no test.
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same statement twice.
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
    // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The connection's own message is used only while its latest error is rc. A code chosen by this
// code, such as SQLITE_CANTOPEN for a refused log mode, gets the general text for that code.
std::string sqliteMessage(sqlite3* db, int rc) {
    if (db && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
    return sqlite3_errstr(rc);
}

// Runs SQL that carries no user data (schema, pragmas, transaction control).
int execFixed(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy: text must stay alive and
// unchanged until the statement has run and the binding is replaced or cleared. The explicit size
// keeps zero bytes inside the text.
int bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string envValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The strings of the returned entry point into buffer, so the caller owns both and must keep them
// while it uses the result. Null means a failed lookup or no entry for the user.
const passwd* currentUserEntry(passwd& entry, std::vector<char>& buffer) {
    // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0) return nullptr;
    return result;
}

// The login name, usable as a file name.
std::string userFileName() {
    // Tries the password entry, then the login session, then a fixed name. Every byte outside the
    // plain set becomes one underscore, so "a b" gives "a_b" and a two-byte UTF-8 letter gives
    // "__".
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
    // The two dot names pass the character filter but mean folders, so they are treated like an
    // empty name.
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

// "<path>.corrupt" for n = 0, else "<path>.corrupt.<n>".
std::string asideCandidate(const std::string& path, int n) {
    return n == 0 ? path + ".corrupt" : path + ".corrupt." + std::to_string(n);
}

// Renames from to to unless to exists; errno EEXIST when it does.
bool renameNoReplace(const std::string& from, const std::string& to) {
    // The test for an existing target and the rename are one step in the kernel, so a file that
    // appears in between is not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot rename without replacing: a hard link never replaces either.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    return unlink(from.c_str()) == 0;
}

// Puts file (or a copy of it) at the first free "<file>.corrupt[.N]"; an existing one is never
// replaced. The chosen name, or empty with errorText set.
std::string putAside(const std::string& file, bool copy, std::string& errorText) {
    // The attempt itself finds out whether a name is free. With ".corrupt" and ".corrupt.1"
    // present, n = 0 and n = 1 fail as taken and n = 2 gives ".corrupt.2". Any other error ends
    // the search, since the next number would not cure it.
    for (int n = 0; n <= MAX_ASIDE_NUMBER; ++n) {
        const std::string candidate = asideCandidate(file, n);
        std::error_code ec;
        if (copy) {
            if (std::filesystem::copy_file(file, candidate, std::filesystem::copy_options::none, ec)) return candidate;
            if (ec != std::errc::file_exists) {
                errorText = ec.message();
                return {};
            }
        } else {
            if (renameNoReplace(file, candidate)) return candidate;
            if (errno != EEXIST && errno != ENOTEMPTY) {
                errorText = std::strerror(errno);
                return {};
            }
        }
    }
    errorText = "every name up to .corrupt." + std::to_string(MAX_ASIDE_NUMBER) + " is taken";
    return {};
}

// Takes the exclusive hold of "<path>.lock", waiting up to waitMs for another holder.
// The descriptor, or -1 with errorText set.
int acquireHold(const std::string& path, int waitMs, std::string& errorText, bool& notWritable) {
    // The lock is on a file beside the database, so the hold stays valid while the database itself
    // is moved aside or made anew.
    const std::string lockPath = path + ".lock";
    notWritable = false;
    // A flock lasts until every copy of the descriptor is closed. O_CLOEXEC keeps a program
    // started from this one from inheriting the hold.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        notWritable = errno == EACCES || errno == EROFS || errno == EPERM;
        errorText = "cannot create '" + lockPath + "': " + std::strerror(errno);
        return -1;
    }
    // Tries first and looks at the time afterwards, so waitMs 0 still makes one attempt. With
    // waitMs 25 it tries at 0, 10, 20 and 30 ms and then reports 30 ms waited.
    for (int waited = 0;; waited += LOCK_POLL_MS) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            errorText = "cannot lock '" + lockPath + "': " + std::strerror(errno);
            break;
        }
        if (waited >= waitMs) {
            errorText = "it is in use by another process (another game on the same profile?); waited " +
                        std::to_string(waited) + " ms";
            break;
        }
        usleep(LOCK_POLL_MS * 1000);
    }
    ::close(fd);
    return -1;
}

// Moves a file that is not a readable store aside with the journals that belong to it (a journal
// left behind would be replayed into the new store). The new name, or empty with errorText set.
std::string moveAsideWithJournals(const std::string& path, std::string& errorText) {
    // The journals take the new database name plus their own suffix, such as "a.db.corrupt-wal",
    // which is where SQLite looks for them if the moved file is opened later.
    const std::string aside = putAside(path, false, errorText);
    if (aside.empty()) return {};
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code journalError;
        if (!std::filesystem::exists(path + suffix, journalError)) continue;
        if (!renameNoReplace(path + suffix, aside + suffix)) {
            errorText = "cannot move '" + path + suffix + "' aside: " + std::strerror(errno);
            return {};
        }
    }
    return aside;
}

// Why the file at path cannot be one of our stores, from its header alone; empty when it may be
// (or does not exist). SQLite would open an empty file as a new database and a file of a newer
// format version read-only.
std::string headerProblem(const std::string& path) {
    // A file that cannot be examined also gives an empty answer; openDatabase then meets the real
    // error and reports it.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    if (size == 0) return "the file is empty";
    // An SQLite file starts with a header of 100 bytes, so a shorter one cannot be a database.
    unsigned char header[100] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t got = ::read(fd, header, sizeof(header));
    ::close(fd);
    if (got < static_cast<ssize_t>(sizeof(header))) return "the file is cut short (" + std::to_string(size) + " bytes)";
    // The 16 bytes compared include the terminating zero of the literal, which is part of the
    // SQLite signature.
    if (std::memcmp(header, "SQLite format 3", 16) != 0) return "the file is not a database";
    // Bytes 18 and 19 hold the write and read format versions: 1 for a rollback journal, 2 for the
    // write-ahead log. A store in use here has 2/2.
    const int writeVersion = header[18], readVersion = header[19];
    if (writeVersion < 1 || writeVersion > 2 || readVersion < 1 || readVersion > 2)
        return "the file has format versions " + std::to_string(writeVersion) + "/" + std::to_string(readVersion) +
               " this store cannot write";
    return {};
}

// A "file:" URI of path with the given query, for sqlite3_open_v2 with SQLITE_OPEN_URI.
std::string fileUri(const std::string& path, const char* query) {
    // Escaping keeps characters such as ? and # in a path from being read as URI syntax: "a b?.db"
    // becomes "a%20b%3F.db". The loop uses unsigned char so that bytes above 0x7F give valid
    // indices into kHex.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '.' || c == '_' || c == '-';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri + "?" + query;
}

// FNV-1a, 64 bits.
class Checksum {
public:
    // The order, first XOR and then multiply, is what makes this the 1a variant. The product wraps
    // modulo 2^64, as unsigned arithmetic does.
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_hash ^= bytes[i];
            m_hash *= 0x100000001b3ull;
        }
    }
    template <class T>
    void addValue(T value) {
        // Bytes are fed in little-endian order on every machine, so a store copied between
        // machines keeps matching checksums. The width of T counts too: the same number as another
        // type gives another sum.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) std::reverse(std::begin(bytes), std::end(bytes));
        add(bytes, sizeof(T));
    }
    // SQLite integers are signed, so the 64 bits are reinterpreted and the stored number may be
    // negative.
    sqlite3_int64 value() const { return std::bit_cast<sqlite3_int64>(m_hash); }

private:
    uint64_t m_hash = 0xcbf29ce484222325ull;
};

// Steps a statement that returns no rows, ready to run again.
int stepOnce(sqlite3_stmt* stmt) {
    // sqlite3_reset repeats the error of the previous run, so its result is not looked at; only
    // the new step counts.
    sqlite3_reset(stmt);
    const int rc = sqlite3_step(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Statics are destroyed in the reverse order in which their construction finished. What the log
// constructs during the call below is therefore finished before the slot and destroyed after it.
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

// The statements flush reuses. BEGIN IMMEDIATE asks for the write lock at once, so a busy database
// fails before any row is touched. The upsert names the checksum column, so prepareSchema must
// have run. The object has to be reset before its connection is closed.
struct KeyValueStore::Statements {
    explicit Statements(sqlite3* db)
        : begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT"), clear(db, "DELETE FROM entries"),
          upsert(db, "INSERT OR REPLACE INTO entries (key, type, value, checksum) VALUES (?1, ?2, ?3, ?4)"),
          remove(db, "DELETE FROM entries WHERE key = ?1") {}
    // SQLITE_OK, or the first preparation's failure.
    int prepareResult() const {
        for (const Statement* s : {&begin, &commit, &clear, &upsert, &remove})
            if (!s->ok()) return s->prepareResult();
        return SQLITE_OK;
    }
    Statement begin, commit, clear, upsert, remove;
};

// Leaves both m_db and m_unsavedReason empty, the state in which flush reports success without
// writing.
std::unique_ptr<KeyValueStore> KeyValueStore::openMemory() { return std::unique_ptr<KeyValueStore>(new KeyValueStore()); }

// The reason must not be empty: flush tells this store from a memory-only one by that string, and
// would otherwise report success.
std::unique_ptr<KeyValueStore> KeyValueStore::openUnsaved(std::string reason) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->m_unsavedReason = reason.empty() ? std::string("no store file") : std::move(reason);
    return store;
}

// Returns null after logging when the path cannot be used or the hold cannot be taken. A folder
// that cannot be written gives a read-only store if the file exists. Otherwise the file is opened,
// or moved aside and started anew if it is not a store.
std::unique_ptr<KeyValueStore> KeyValueStore::openFile(const std::string& path, int lockWaitMs) {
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
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        Log::error("KeyValueStore: cannot open '" + path + "': it is a folder");
        return nullptr;
    }

    std::string holdError;
    bool notWritable = false;
    // The hold is taken before the file is looked at, so no other process that uses this hold can
    // create or move the file meanwhile. A negative wait counts as 0.
    const int lockFd = acquireHold(path, std::max(0, lockWaitMs), holdError, notWritable);
    if (lockFd < 0) {
        if (notWritable && std::filesystem::exists(path, ec))
            return openReadOnly(path, "its folder cannot be written: " + holdError);
        Log::error("KeyValueStore: cannot take the store '" + path + "': " + holdError);
        return nullptr;
    }
    // Each return from here on goes through this: a store that opened takes over the descriptor,
    // and a failed open closes it, so the hold cannot outlast the attempt.
    auto held = [lockFd](std::unique_ptr<KeyValueStore> store) {
        if (store) {
            store->m_lockFd = lockFd;
        } else {
            ::close(lockFd);
        }
        return store;
    };
    // A longer lock wait also lengthens the database wait while opening: 0 gives 250 ms and 1000
    // gives 1000 ms. openDatabase goes back to 250 once the rows are loaded.
    const int busyMs = std::max(BUSY_TIMEOUT_MS, lockWaitMs);

    bool notAStore = false;
    std::string why = headerProblem(path);
    if (why.empty()) {
        if (std::unique_ptr<KeyValueStore> store = openDatabase(path, busyMs, notAStore, why))
            return held(std::move(store));
        // The file may be a good store that could not be opened just now, and openDatabase has
        // logged why, so it stays where it is.
        if (!notAStore) return held(nullptr);
    }

    // Keep the user's data: move the unreadable file (and any journal that belongs to it) aside.
    std::string moveError;
    const std::string aside = moveAsideWithJournals(path, moveError);
    // The reason is empty when SQLite itself found the file corrupt or its check failed.
    const std::string because = why.empty() ? std::string() : " (" + why + ")";
    if (aside.empty()) {
        Log::error("KeyValueStore: '" + path + "' is not a readable store" + because +
                   " and cannot be moved aside: " + moveError);
        return held(nullptr);
    }
    Log::error("KeyValueStore: '" + path + "' is not a readable store" + because + "; moved it to '" + aside +
               "' and started empty");
    return held(openDatabase(path, busyMs, notAStore, why));
}

// Returns a store in every case, with no values if nothing could be read. The reason is set first,
// so flush refuses. The connection is closed again before returning, and getters work from
// m_values alone.
std::unique_ptr<KeyValueStore> KeyValueStore::openReadOnly(const std::string& path, const std::string& why) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->m_path = path;
    store->m_unsavedReason = "'" + path + "' is open read-only, " + why;
    if (const std::string problem = headerProblem(path); !problem.empty()) {
        Log::error("KeyValueStore: '" + path + "' is not a readable store (" + problem + ") and " + why +
                   "; nothing is shown or saved");
        return store;
    }
    // Without a writable folder SQLite cannot make the shared-memory file of the write-ahead log:
    // read the file as it is then (a clean exit leaves no log behind).
    bool loaded = false;
    // mode=ro comes first because it reads the write-ahead log too. immutable=1 takes no locks and
    // ignores a log, so it is only the second choice.
    for (const char* query : {"mode=ro", "immutable=1"}) {
        if (sqlite3_open_v2(fileUri(path, query).c_str(), &store->m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) == SQLITE_OK) {
            std::vector<std::string> damaged, unchecked;
            loaded = store->loadRows(damaged, unchecked);
        }
        // sqlite3_open_v2 usually hands out a connection even when it fails, so it is closed on
        // both outcomes.
        sqlite3_close_v2(store->m_db);
        store->m_db = nullptr;
        if (loaded) break;
        // Rows read before a failure are dropped, so the second attempt does not mix with half of
        // the first.
        store->m_values.clear();
    }
    if (!loaded) {
        Log::error("KeyValueStore: cannot read '" + path + "' (" + why + "); nothing is shown or saved");
        return store;
    }
    Log::error("KeyValueStore: '" + path + "' is opened read-only (" + why +
               "): what is saved is shown, but nothing new will be saved");
    return store;
}

namespace {
// Which of the store's columns the table "entries" has.
struct EntryColumns {
    // The checksum column is left out of the test because older stores lack it; prepareSchema adds
    // it.
    bool key = false, type = false, value = false, checksum = false;
    bool storeShaped() const { return key && type && value; }
};

// An SQLite result code; columns filled when SQLITE_OK.
int readEntryColumns(sqlite3* db, EntryColumns& columns) {
    Statement info(db, "PRAGMA table_info(entries)");
    if (!info.ok()) return info.prepareResult();
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(info.get(), 1);
        const std::string name = text ? reinterpret_cast<const char*>(text) : "";
        columns.key |= name == "key";
        columns.type |= name == "type";
        columns.value |= name == "value";
        columns.checksum |= name == "checksum";
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Why the open database is not one of our stores (another program's tables, a table of another
// shape); why stays empty when it is ours or new. An SQLite result code.
int foreignReason(sqlite3* db, std::string& why) {
    int objects = 0;
    bool entriesTable = false;
    {
        // Names SQLite makes for itself are not counted, such as the sqlite_autoindex that the
        // text primary key of a store brings along.
        Statement schema(db, "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
        if (!schema.ok()) return schema.prepareResult();
        int rc;
        while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
            ++objects;
            const unsigned char* type = sqlite3_column_text(schema.get(), 0);
            const unsigned char* name = sqlite3_column_text(schema.get(), 1);
            entriesTable |= type && name && std::string(reinterpret_cast<const char*>(type)) == "table" &&
                            std::string(reinterpret_cast<const char*>(name)) == "entries";
        }
        if (rc != SQLITE_DONE) return rc;
    }
    // With no objects at all the database is new and may be filled. Otherwise it needs a table,
    // not a view, named entries with the store's columns; further tables beside it are accepted.
    if (objects == 0) return SQLITE_OK; // new
    if (!entriesTable) {
        why = "it holds another program's tables";
        return SQLITE_OK;
    }
    EntryColumns columns;
    if (const int rc = readEntryColumns(db, columns); rc != SQLITE_OK) return rc;
    if (!columns.storeShaped()) why = "its table has another shape than a store's";
    return SQLITE_OK;
}
} // namespace

// Null has two meanings. With notAStore true the file is no store, and openFile may move it aside;
// with it false the failure has been logged and the file should stay. The foreign check comes
// before anything that writes.
std::unique_ptr<KeyValueStore> KeyValueStore::openDatabase(const std::string& path, int busyMs, bool& notAStore,
                                                          std::string& notAStoreWhy) {
    notAStore = false;
    notAStoreWhy.clear();
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->m_path = path;
    int rc = sqlite3_open_v2(path.c_str(), &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Reads rc at the time of the call, so rc must hold the failing code first. A corrupt file or
    // one that is no database is not logged here, since the caller reports it.
    auto fail = [&](const std::string& what) -> std::unique_ptr<KeyValueStore> {
        notAStore = isNotAStore(rc);
        if (!notAStore) {
            Log::error("KeyValueStore: cannot " + what + " '" + path + "': " + sqliteMessage(store->m_db, rc));
        }
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail("open");
    // SQLite falls back to read-only when the file is write-protected and still reports success,
    // so this has to be asked for.
    if (sqlite3_db_readonly(store->m_db, "main") == 1) {
        rc = SQLITE_READONLY;
        return fail("write to");
    }
    sqlite3_busy_timeout(store->m_db, busyMs);

    // Another program's database is left as it is: nothing, not even the log mode, is written into it.
    if ((rc = foreignReason(store->m_db, notAStoreWhy)) != SQLITE_OK) return fail("read");
    if (!notAStoreWhy.empty()) {
        notAStore = true;
        return nullptr;
    }

    // The write-ahead log makes a commit one append; a kill of the process still loses no commit.
    {
        Statement wal(store->m_db, "PRAGMA journal_mode=WAL");
        rc = wal.prepareResult();
        if (!wal.ok()) return fail("configure");
        rc = sqlite3_step(wal.get());
        if (rc != SQLITE_ROW) return fail("configure");
        const unsigned char* mode = sqlite3_column_text(wal.get(), 0);
        if (!mode || std::string(reinterpret_cast<const char*>(mode)) != "wal") {
            rc = SQLITE_CANTOPEN;
            return fail("use the write-ahead log of");
        }
    }
    // With the write-ahead log this level syncs at checkpoints and not at each commit: a power cut
    // may lose the latest commits but leaves the database consistent.
    if ((rc = execFixed(store->m_db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail("configure");

    {
        Statement check(store->m_db, "PRAGMA quick_check");
        rc = check.prepareResult();
        if (!check.ok()) return fail("check");
        // The first row is "ok" or the first problem found, so one step is enough.
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail("check");
        const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
        if (!verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok") {
            notAStore = true;
            return nullptr;
        }
    }
    if (!store->prepareSchema(rc, notAStoreWhy)) {
        if (!notAStoreWhy.empty()) {
            notAStore = true;
            return nullptr;
        }
        return fail("prepare the table of");
    }

    std::vector<std::string> damaged;
    std::vector<std::string> unchecked;
    if (!store->loadRows(damaged, unchecked)) {
        rc = sqlite3_errcode(store->m_db);
        return fail("read");
    }
    // Opening is over; from here on the shorter wait holds for flushes during play.
    sqlite3_busy_timeout(store->m_db, BUSY_TIMEOUT_MS);
    // The copy is made before addChecksums writes, so it has the rows as they were read.
    if (!damaged.empty()) store->keepDamagedCopy(damaged);
    // Failure is no reason to refuse the store, as the values are already in memory. The version
    // mark stays unset, so the next opening tries again.
    if (!store->addChecksums(unchecked)) {
        Log::warning("KeyValueStore: cannot add checksums to the older rows of '" + path + "' (" +
                     sqliteMessage(store->m_db, sqlite3_errcode(store->m_db)) + "); they read as they are");
    }
    // The file surely exists by now, since the table has been made in it.
    store->rememberFileIdentity();
    return store;
}

// IF NOT EXISTS leaves an existing table alone whatever its columns are, so they are read back. A
// table of another shape sets foreignWhy, which the caller takes as not a store; other failures
// leave only rc. An added checksum column is NULL in old rows, which loadRows takes as unchecked.
bool KeyValueStore::prepareSchema(int& rc, std::string& foreignWhy) {
    if ((rc = execFixed(m_db, CREATE_TABLE_SQL)) != SQLITE_OK) return false;
    EntryColumns columns;
    if ((rc = readEntryColumns(m_db, columns)) != SQLITE_OK) return false;
    if (!columns.storeShaped()) {
        rc = SQLITE_MISMATCH;
        foreignWhy = "its table has another shape than a store's";
        return false;
    }
    const bool hasChecksum = columns.checksum;
    // Stores written before checksums existed: the column is added, the rows get theirs once read.
    if (!hasChecksum && (rc = execFixed(m_db, "ALTER TABLE entries ADD COLUMN checksum INTEGER")) != SQLITE_OK) return false;
    rc = SQLITE_OK;
    return true;
}

namespace {
using StoredValue = std::variant<int, float, std::string>;

int typeOf(const StoredValue& value) {
    if (std::holds_alternative<int>(value)) return TYPE_INT;
    if (std::holds_alternative<float>(value)) return TYPE_FLOAT;
    return TYPE_STRING;
}

// The key length keeps key and value apart: without it, key "ab" with "c" and key "a" with "bc"
// would feed the same bytes. The type byte separates int 0 from float 0. Floats go in as bits, so
// a NaN matches itself. Changing the order or a width would make every saved row read as damaged.
sqlite3_int64 checksumOf(const std::string& key, const StoredValue& value) {
    Checksum sum;
    sum.addValue(static_cast<uint8_t>(typeOf(value)));
    sum.addValue(static_cast<uint64_t>(key.size()));
    sum.add(key.data(), key.size());
    if (const int* i = std::get_if<int>(&value)) {
        sum.addValue(static_cast<int32_t>(*i));
    } else if (const float* f = std::get_if<float>(&value)) {
        sum.addValue(std::bit_cast<uint32_t>(*f));
    } else {
        const std::string& text = std::get<std::string>(value);
        sum.add(text.data(), text.size());
    }
    return sum.value();
}

// A failed read gives 0, the same as a database that was never marked.
int storedVersion(sqlite3* db) {
    Statement version(db, "PRAGMA user_version");
    if (!version.ok() || sqlite3_step(version.get()) != SQLITE_ROW) return 0;
    return sqlite3_column_int(version.get(), 0);
}
} // namespace

bool KeyValueStore::loadRows(std::vector<std::string>& damaged, std::vector<std::string>& unchecked) {
    // Once the store carries the mark, a row without a checksum is itself damaged; before that it
    // is merely old.
    const bool everyRowChecked = storedVersion(m_db) >= VERSION_CHECKSUMS;
    Statement select(m_db, "SELECT key, type, value, checksum FROM entries");
    if (!select.ok()) return false;
    sqlite3_stmt* stmt = select.get();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* keyText = sqlite3_column_text(stmt, 0);
        if (!keyText) continue;
        // The text is fetched before its size because fetching can convert the value and change
        // its length. Using the size keeps zero bytes inside a key.
        std::string key(reinterpret_cast<const char*>(keyText), static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        const int type = sqlite3_column_int(stmt, 1);
        const int storage = sqlite3_column_type(stmt, 2);
        std::optional<StoredValue> value;
        if (type == TYPE_INT && storage == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_column_int64(stmt, 2);
            // A number outside int leaves value empty and is not wrapped: 3000000000 is above
            // INT_MAX, 2147483647.
            if (number >= INT_MIN && number <= INT_MAX) value = static_cast<int>(number);
        } else if (type == TYPE_FLOAT && storage == SQLITE_FLOAT) {
            const double number = sqlite3_column_double(stmt, 2);
            // Infinities convert as they are, but casting a finite double beyond the range of
            // float is undefined, so such a row counts as unreadable.
            if (!std::isfinite(number) || std::fabs(number) <= FLT_MAX) value = static_cast<float>(number);
        } else if (type == TYPE_FLOAT && storage == SQLITE_INTEGER) {
            // A NaN, stored as its bit pattern (SQLite turns a NaN real into NULL).
            const sqlite3_int64 bits = sqlite3_column_int64(stmt, 2);
            // The usual quiet NaN, 0x7FC00000, is stored as 2143289344 and gets its bits back
            // here.
            if (bits >= 0 && bits <= static_cast<sqlite3_int64>(UINT32_MAX))
                value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        } else if (type == TYPE_STRING && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            const void* data = storage == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(stmt, 2))
                                                      : sqlite3_column_blob(stmt, 2);
            const int size = sqlite3_column_bytes(stmt, 2);
            value = data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
        }
        const bool hasChecksum = sqlite3_column_type(stmt, 3) == SQLITE_INTEGER;
        if (hasChecksum || everyRowChecked) {
            // An empty value is tested first, so the checksum is computed only from a value that
            // exists.
            if (!value || !hasChecksum || sqlite3_column_int64(stmt, 3) != checksumOf(key, *value)) {
                Log::error("KeyValueStore: the stored value of key '" + key + "' in '" + m_path +
                           "' is damaged (its checksum does not match); it reads as missing");
                damaged.push_back(std::move(key));
                continue;
            }
        } else if (value) {
            // Only keys with a readable value are listed; they enter m_values below, and
            // addChecksums relies on finding them there.
            unchecked.push_back(key);
        }
        if (!value) {
            Log::warning("KeyValueStore: ignoring the unreadable stored value of key '" + key + "'");
            continue;
        }
        m_values[std::move(key)] = std::move(*value);
    }
    // After any other end m_values may hold part of the rows; openDatabase then discards the store
    // and openReadOnly clears the map.
    return rc == SQLITE_DONE;
}

// Writes the missing checksums and the version mark in one transaction. A mark without the
// checksums would make the old rows read as damaged next time. A new store has no keys to update
// but still gets its mark.
bool KeyValueStore::addChecksums(const std::vector<std::string>& keys) {
    if (keys.empty() && storedVersion(m_db) >= VERSION_CHECKSUMS) return true;
    int rc = execFixed(m_db, "BEGIN IMMEDIATE");
    {
        Statement update(m_db, "UPDATE entries SET checksum = ?2 WHERE key = ?1");
        if (rc == SQLITE_OK) rc = update.prepareResult();
        for (size_t i = 0; rc == SQLITE_OK && i < keys.size(); ++i) {
            sqlite3_reset(update.get());
            rc = bindText(update.get(), 1, keys[i]);
            if (rc == SQLITE_OK) rc = sqlite3_bind_int64(update.get(), 2, checksumOf(keys[i], m_values.at(keys[i])));
            if (rc == SQLITE_OK && (rc = sqlite3_step(update.get())) == SQLITE_DONE) rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) rc = execFixed(m_db, "PRAGMA user_version = 1");
    if (rc == SQLITE_OK) rc = execFixed(m_db, "COMMIT");
    // Autocommit is on when no transaction is open, either because BEGIN failed or because SQLite
    // has already rolled back; a ROLLBACK would then be an error itself.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(m_db)) execFixed(m_db, "ROLLBACK");
    return rc == SQLITE_OK;
}

// Device and inode name the file itself, so a later file at the same path can be told apart.
void KeyValueStore::rememberFileIdentity() {
    struct stat info{};
    if (::stat(m_path.c_str(), &info) != 0) return;
    m_fileDevice = static_cast<unsigned long long>(info.st_dev);
    m_fileInode = static_cast<unsigned long long>(info.st_ino);
}

bool KeyValueStore::fileIsStillOurs() const {
    struct stat info{};
    if (::stat(m_path.c_str(), &info) != 0) return false;
    return static_cast<unsigned long long>(info.st_dev) == m_fileDevice &&
           static_cast<unsigned long long>(info.st_ino) == m_fileInode;
}

// fstat describes the file this store has locked, stat the one the path names now. Other processes
// lock whatever the path names, so the hold keeps them out only while the two are the same.
bool KeyValueStore::holdIsStillOurs() const {
    struct stat held{}, atPath{};
    if (m_lockFd < 0 || ::fstat(m_lockFd, &held) != 0) return false;
    if (::stat((m_path + ".lock").c_str(), &atPath) != 0) return false;
    return held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}

// Called by flush, and changes the store in place. On success everything in m_values is marked for
// writing and flush goes on. On failure m_unsavedReason is set, so this flush and later ones
// refuse and the values stay in memory.
bool KeyValueStore::recoverLostFile() {
    std::error_code ec;
    const bool replaced = std::filesystem::exists(m_path, ec);
    Log::error("KeyValueStore: the file '" + m_path + "' was " + (replaced ? "replaced" : "deleted") +
               " while the store was open; writing everything the store holds into a new file");
    // The statements belong to the old connection, so they are finalized before it is closed.
    m_statements.reset();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    auto lost = [&](const std::string& why) {
        m_unsavedReason = "the file '" + m_path + "' was lost and cannot be made again: " + why;
        Log::error("KeyValueStore: " + m_unsavedReason);
        return false;
    };
    if (replaced) {
        std::string moveError;
        const std::string aside = moveAsideWithJournals(m_path, moveError);
        if (aside.empty()) return lost("the file now at its path cannot be moved aside: " + moveError);
        Log::error("KeyValueStore: moved the file that replaced '" + m_path + "' to '" + aside + "'");
    }
    const std::filesystem::path parent = std::filesystem::path(m_path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // With its folder gone the hold is on a lock file nobody else can see: take a new one, or
    // another game opening the profile now would write into the new file beside this one.
    if (!holdIsStillOurs()) {
        bool notWritable = false;
        std::string holdError;
        const int fd = acquireHold(m_path, BUSY_TIMEOUT_MS, holdError, notWritable);
        if (fd < 0) return lost(holdError);
        if (m_lockFd >= 0) ::close(m_lockFd);
        m_lockFd = fd;
    }
    bool notAStore = false;
    std::string why;
    std::unique_ptr<KeyValueStore> fresh = openDatabase(m_path, BUSY_TIMEOUT_MS, notAStore, why);
    if (!fresh) return lost(why.empty() ? "it cannot be opened" : why);
    // The connection moves over, and the null left behind keeps the destructor of fresh from
    // closing it. The identity moves too, or the next flush would take the new file for a foreign
    // one.
    m_db = fresh->m_db;
    fresh->m_db = nullptr;
    m_fileDevice = fresh->m_fileDevice;
    m_fileInode = fresh->m_fileInode;
    // The flush in progress now empties the table and writes every key, whatever was pending
    // before.
    m_clearPending = true;
    for (const auto& [key, value] : m_values) m_pending.insert(key);
    return true;
}

void KeyValueStore::keepDamagedCopy(const std::vector<std::string>& damaged) {
    // The copy holds the damaged rows as they were; the live file drops them at the next flush.
    std::string copyError;
    const std::string aside = putAside(m_path, true, copyError);
    std::error_code ec;
    // Recent commits may still be only in the write-ahead log, so the database file alone could be
    // an older state.
    if (!aside.empty() && std::filesystem::exists(m_path + "-wal", ec))
        std::filesystem::copy_file(m_path + "-wal", aside + "-wal", std::filesystem::copy_options::none, ec);
    if (aside.empty() || ec) {
        Log::error("KeyValueStore: cannot keep a copy of the damaged store '" + m_path +
                   "': " + (aside.empty() ? copyError : ec.message()));
    } else {
        Log::error("KeyValueStore: kept a copy of the damaged store '" + m_path + "' as '" + aside + "'");
    }
    // Damaged keys are not in m_values, so the next flush deletes their rows, or writes a new
    // value if one has been set by then.
    for (const std::string& key : damaged) m_pending.insert(key);
}

// Saves pending changes, then closes the connection, then gives up the hold, so another process
// cannot take the store while this one still has it open. A flush that fails here loses its
// changes with the object.
KeyValueStore::~KeyValueStore() {
    if (m_db) {
        if (m_clearPending || !m_pending.empty()) flush();
        m_statements.reset();
        sqlite3_close_v2(m_db);
    }
    if (m_lockFd >= 0) ::close(m_lockFd);
}

// The first source that answers wins: the full path from DRIVEGAME_STORE_PATH, then XDG_DATA_HOME,
// then the home folder. With only HOME=/home/u and login u the result is
// /home/u/.local/share/drivegame/u.db.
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

// Opens the default store on the first call, or on the next call after setCurrent was given null.
// A failed open is replaced by an unsaved store, so callers get a working one in either case and
// the open is not retried on each call.
KeyValueStore& KeyValueStore::current() {
    std::unique_ptr<KeyValueStore>& store = currentSlot().store;
    if (!store) {
        const std::string path = defaultPath();
        store = openFile(path);
        if (!store) {
            Log::error("KeyValueStore: cannot open the store '" + path +
                       "'; this session's data stays in memory only and is NOT saved");
            store = openUnsaved("the store '" + path + "' could not be opened");
        }
    }
    return *store;
}

// The store that was current is destroyed here, which flushes it and ends any reference obtained
// from current.
void KeyValueStore::setCurrent(std::unique_ptr<KeyValueStore> store) { currentSlot().store = std::move(store); }

bool KeyValueStore::hasKey(const std::string& key) const { return m_values.find(key) != m_values.end(); }

// Deleting a key that is not there leaves nothing to write.
void KeyValueStore::deleteKey(const std::string& key) {
    if (m_values.erase(key) > 0) markChanged(key);
}

// Earlier pending keys need no rows of their own, since the flush empties the table. Keys set
// after this call are noted again and written after the clearing.
void KeyValueStore::deleteAll() {
    m_values.clear();
    m_pending.clear();
    m_clearPending = true;
}

// A value of another type reads as missing and is not converted: after setFloat("a", 1),
// getInt("a", 5) returns 5. getFloat and getString do the same.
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

// Only the key is noted. flush looks up the value when it writes, so after several sets the last
// one is saved.
void KeyValueStore::markChanged(const std::string& key) { m_pending.insert(key); }

// True means nothing is left to save. On false the changes stay pending, so a later call writes
// them all again.
bool KeyValueStore::flush() {
    if (!m_unsavedReason.empty()) {
        const size_t changes = m_pending.size() + (m_clearPending ? 1 : 0);
        Log::error("KeyValueStore: nothing is saved (" + m_unsavedReason + "); " + std::to_string(changes) +
                   (changes == 1 ? " change is" : " changes are") + " kept in memory only");
        return false;
    }
    // A memory-only store has nowhere to write; dropping the notes keeps them from piling up.
    if (!m_db) {
        m_pending.clear();
        m_clearPending = false;
        return true;
    }
    // A file deleted or replaced under the open store would take the commit without keeping it.
    if (!fileIsStillOurs() && !recoverLostFile()) return flush();
    // Tested after the file check, so a flush without changes still notices a lost file; recovery
    // sets m_clearPending and the writing below goes ahead.
    if (!m_clearPending && m_pending.empty()) return true;

    // Prepared once: preparing anew took a third of a flush.
    if (!m_statements) m_statements = std::make_unique<Statements>(m_db);
    // This reference is dead once m_statements is reset two lines below. The tests of rc, and
    // later of m_statements, keep it from being used then.
    Statements& statements = *m_statements;
    int rc = statements.prepareResult();
    if (rc != SQLITE_OK) m_statements.reset(); // prepared again next time
    if (rc == SQLITE_OK) rc = stepOnce(statements.begin.get());
    // The clearing comes before the rows, or it would delete what was just written. Both are in
    // one transaction, so a failure leaves the old table whole.
    if (rc == SQLITE_OK && m_clearPending) rc = stepOnce(statements.clear.get());
    if (rc == SQLITE_OK) {
        const Statement& upsert = statements.upsert;
        const Statement& remove = statements.remove;
        // With "a" set and "b" deleted, both keys are pending: "a" is found in m_values and
        // upserted, "b" is not and its row is removed.
        for (auto key = m_pending.begin(); rc == SQLITE_OK && key != m_pending.end(); ++key) {
            const auto entry = m_values.find(*key);
            sqlite3_stmt* stmt = entry == m_values.end() ? remove.get() : upsert.get();
            // A statement that has run must be reset before it takes new bindings; clearing drops
            // the pointers to the previous key and text.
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
                        // SQLite would turn a NaN real into NULL, so its bits go in as an integer
                        // that loadRows turns back. Other floats widen to double without loss, so
                        // the checksum of the float still matches after reading.
                        rc = std::isnan(*f) ? sqlite3_bind_int64(stmt, 3, std::bit_cast<uint32_t>(*f))
                                            : sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
                    }
                } else {
                    rc = sqlite3_bind_int(stmt, 2, TYPE_STRING);
                    if (rc == SQLITE_OK) rc = bindText(stmt, 3, std::get<std::string>(value));
                }
                if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 4, checksumOf(*key, value));
            }
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(stmt);
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
        }
    }
    if (rc == SQLITE_OK) rc = stepOnce(statements.commit.get());
    // A statement left mid-step would hold the read snapshot open.
    if (m_statements) {
        for (const Statement* s : {&statements.upsert, &statements.remove}) {
            sqlite3_reset(s->get());
            sqlite3_clear_bindings(s->get()); // the bound keys go with m_pending
        }
    }
    if (rc != SQLITE_OK) {
        // The message is taken before ROLLBACK, which would replace the connection's last error.
        const std::string message = sqliteMessage(m_db, rc);
        if (!sqlite3_get_autocommit(m_db)) execFixed(m_db, "ROLLBACK");
        const size_t changes = m_pending.size() + (m_clearPending ? 1 : 0);
        Log::error("KeyValueStore: cannot write to '" + m_path + "' (" + message + "); " + std::to_string(changes) +
                   (changes == 1 ? " change stays" : " changes stay") + " pending");
        return false;
    }
    // Forgotten only after the commit has succeeded; each failure above returns with the notes
    // intact.
    m_pending.clear();
    m_clearPending = false;
    return true;
}

} // namespace platform
