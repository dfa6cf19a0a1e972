#pragma once
// The per-user key/value store: ints, floats and strings under string keys.
//
// All rows are loaded into memory when the store opens; reads and writes work
// on that copy and see every write at once. Writes are remembered as pending
// changes until flush() puts them into the SQLite file in one transaction.
// The file runs in write-ahead-log mode with synchronous=NORMAL: a flushed
// write survives a crash or kill of the process (only a power cut may roll
// back the last commits, never corrupting the file). Destroying the store (a
// clean exit) flushes.
//
// A file store holds "<path>.lock" exclusively for its whole life, so two
// processes never work on copies of one store. A second opener waits a
// bounded time for the hold, then fails with an error.
//
// Every stored value carries a checksum of its key, type and value. A value
// whose checksum fails reads as the caller's default; the log names its key
// and a copy of the damaged file is kept as "<path>.corrupt[.N]". Rows of
// stores written before checksums existed read as they are and get their
// checksum when the store opens.
//
// A file that is not a readable store (garbage, a damaged database, an empty
// or cut-short file, a file-format version we cannot write, another program's
// database) is never deleted or written into: it is renamed to
// "<path>.corrupt[.N]" (never replacing an earlier one) and the store starts empty.
//
// Every flush checks that the file at the path is still the one the store
// opened (device and inode). A file deleted or replaced under the open store
// is reported; the store then writes all it holds into a new file at the path
// (a replacement is first moved aside as above), so a flush never reports
// success for a write that is not in the file.
//
// Where the store's folder cannot be written, the file is opened read-only:
// what is saved is shown, and every flush reports that nothing new is saved.
//
// Main thread only; the store has no locks.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;

namespace platform {

class KeyValueStore {
public:
    // How long openFile waits for another holder of the store to let go, ms.
    static constexpr int DEFAULT_LOCK_WAIT_MS = 1000;

    // Opens (or creates) the store file, creating missing parent directories.
    // Returns nullptr with an error log when the file cannot be used, cannot
    // be written, or is held by another process for longer than lockWaitMs.
    static std::unique_ptr<KeyValueStore> openFile(const std::string& path, int lockWaitMs = DEFAULT_LOCK_WAIT_MS);

    // A store without a file, for tests and tools: flush() only forgets the
    // pending changes and succeeds.
    static std::unique_ptr<KeyValueStore> openMemory();

    // A memory store standing in for a file store that could not be opened:
    // it works for the session but every flush() logs that nothing is saved
    // (naming the reason) and returns false.
    static std::unique_ptr<KeyValueStore> openUnsaved(std::string reason);

    // DRIVEGAME_STORE_PATH when set, else $XDG_DATA_HOME/drivegame/<user>.db,
    // else $HOME/.local/share/drivegame/<user>.db; <user> is the login name,
    // "player" when unknown.
    static std::string defaultPath();

    // The process-wide store of the game. Opened lazily at defaultPath(); when
    // that fails it logs an error and uses an unsaved store (openUnsaved).
    // setCurrent replaces it (the old one flushes as it is destroyed);
    // nullptr means reopen lazily.
    static KeyValueStore& current();
    static void setCurrent(std::unique_ptr<KeyValueStore> store);

    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;
    ~KeyValueStore();

    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();

    // Each getter gives defaultValue when the key is missing or holds another type.
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;

    // A set replaces the key's value and type.
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);

    // Writes every pending change durably in one transaction. On failure logs
    // an error, keeps the changes pending (a later flush retries) and returns
    // false. An unsaved store always returns false.
    bool flush();

    // True for a store whose writes reach a file.
    bool savesToDisk() const { return m_db != nullptr; }
    // Why an unsaved store does not save; empty for the others.
    const std::string& unsavedReason() const { return m_unsavedReason; }
    // Empty for a memory store.
    const std::string& path() const { return m_path; }

private:
    using Value = std::variant<int, float, std::string>;

    KeyValueStore() = default;
    static std::unique_ptr<KeyValueStore> openDatabase(const std::string& path, int busyMs, bool& notAStore,
                                                       std::string& notAStoreWhy);
    // The saved values of a store whose folder cannot be written; nullptr when even reading fails.
    static std::unique_ptr<KeyValueStore> openReadOnly(const std::string& path, const std::string& why);
    bool prepareSchema(int& rc, std::string& foreignWhy);
    // False when the file at m_path is no longer the one opened (deleted or replaced).
    bool fileIsStillOurs() const;
    // The lock file at "<path>.lock" is the one this store holds.
    bool holdIsStillOurs() const;
    // Writes everything into a new file at m_path after the old one was lost; false (logged) on failure.
    bool recoverLostFile();
    void rememberFileIdentity();
    bool loadRows(std::vector<std::string>& damaged, std::vector<std::string>& unchecked);
    bool addChecksums(const std::vector<std::string>& keys);
    void keepDamagedCopy(const std::vector<std::string>& damaged);
    void markChanged(const std::string& key);

    struct Statements; // the flush's prepared statements, made once per open file

    std::string m_path;                              // file of the store, empty in memory
    sqlite3* m_db = nullptr;                         // owned; null for a memory store
    std::unique_ptr<Statements> m_statements;        // on m_db; finalised before it closes
    int m_lockFd = -1;                               // owned; holds "<path>.lock" exclusively
    unsigned long long m_fileDevice = 0;             // identity of the file the store opened
    unsigned long long m_fileInode = 0;
    std::string m_unsavedReason;                     // non-empty: flush() reports that nothing is saved
    std::unordered_map<std::string, Value> m_values; // every key with its current value
    std::unordered_set<std::string> m_pending;       // keys written or deleted since the last flush
    bool m_clearPending = false;                     // deleteAll since the last flush
};

} // namespace platform
