#pragma once
// The per-user key/value store: ints, floats and strings under string keys.
//
// All rows are loaded into memory when the store opens; reads and writes work
// on that copy and see every write at once. Writes are remembered as pending
// changes until flush() puts them into the SQLite file in one transaction
// (synchronous=FULL), so a flushed write survives a crash of the process while
// an unflushed one may be lost. Destroying the store (a clean exit) flushes.
//
// A file that is not a readable store (garbage, a damaged database) is never
// deleted: it is renamed to "<path>.corrupt" and the store starts empty.
//
// Main thread only; the store has no locks.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;

namespace platform {

class KeyValueStore {
public:
    // Opens (or creates) the store file, creating missing parent directories.
    // Returns nullptr with an error log when the file cannot be used.
    static std::unique_ptr<KeyValueStore> openFile(const std::string& path);

    // A store without a file: flush() only forgets the pending changes.
    static std::unique_ptr<KeyValueStore> openMemory();

    // DRIVEGAME_STORE_PATH when set, else $XDG_DATA_HOME/drivegame/<user>.db,
    // else $HOME/.local/share/drivegame/<user>.db; <user> is the login name,
    // "player" when unknown.
    static std::string defaultPath();

    // The process-wide store of the game. Opened lazily at defaultPath(); when
    // that fails it logs an error and uses a memory store. setCurrent replaces
    // it (the old one flushes as it is destroyed); nullptr means reopen lazily.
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
    // an error, keeps the changes pending (a later flush retries) and returns false.
    bool flush();

    // Empty for a memory store.
    const std::string& path() const { return m_path; }

private:
    using Value = std::variant<int, float, std::string>;

    KeyValueStore() = default;
    static std::unique_ptr<KeyValueStore> openDatabase(const std::string& path, bool& notAStore);
    bool loadRows();
    void markChanged(const std::string& key);

    std::string m_path;                              // file of the store, empty in memory
    sqlite3* m_db = nullptr;                         // owned; null for a memory store
    std::unordered_map<std::string, Value> m_values; // every key with its current value
    std::unordered_set<std::string> m_pending;       // keys written or deleted since the last flush
    bool m_clearPending = false;                     // deleteAll since the last flush
};

} // namespace platform
