#pragma once
// The device's persistent key/value store: ints, floats and texts by key, in one SQLite file. Writes
// collect in an open transaction and reach the disk with Save; a crash before Save loses the unsaved
// writes, never the file. Keys and values go to SQLite only as bound parameters.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

class KeyValueStore {
public:
    // Opens (or creates) the store; null, with one error line naming the file, when it cannot.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file);
    // A store that lives in memory only, for as long as the object.
    static std::unique_ptr<KeyValueStore> OpenInMemory();
    // The device's own store, Device::DataPath()/prefs.db, opened on first use; when the folder cannot
    // be made or the file cannot be opened, a store in memory (one line says so), so the game runs on.
    static KeyValueStore& Local();
    // Closes the device's store (unsaved writes are dropped); the next Local() opens it again in the
    // data folder of that moment. For tests that move "storage.dir".
    static void ResetLocal();
    static constexpr std::string_view kLocalFileName = "prefs.db";
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // A key of another type reads as the default, as a missing one does.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    float GetFloat(std::string_view key, float defaultValue = 0);
    std::string GetString(std::string_view key, std::string_view defaultValue = "");

    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // Commits the writes since the last Save. False (with one error line) when the disk refused them.
    bool Save();

    const std::filesystem::path& file() const { return file_; }

private:
    enum class Kind { Int = 0, Float = 1, Text = 2 };
    struct Value {
        explicit Value(Kind k) : kind(k) {}
        Kind kind;
        int64_t integer = 0;
        double real = 0;
        std::string text;
    };

    KeyValueStore(sqlite3* db, std::filesystem::path file);
    // Opens `name` (a file, or ":memory:"); null and `problem` set when it cannot.
    static std::unique_ptr<KeyValueStore> OpenNamed(const std::string& name, std::filesystem::path file,
                                                    std::string& problem);
    std::optional<Value> Read(std::string_view key);
    void Write(std::string_view key, const Value& value);
    bool Exec(const char* sql);
    void BeginIfNeeded();

    sqlite3* db_;
    std::filesystem::path file_;
    bool inTransaction_ = false;
};
