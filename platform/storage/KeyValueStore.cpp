/*
 * Keeps typed values under text keys in one SQLite table, a row to a key. The first write or
 * deletion begins a transaction that later ones join, and Save commits it; reads use the same
 * connection and so see unsaved changes already. File, memory and shared stores are all opened by
 * OpenNamed, and the shared one falls back to memory when its file cannot be used. A value comes
 * back through the getter of the kind it was stored as, and other getters return their default.
 */
#include "KeyValueStore.h"

#include "Device.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

namespace {

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    // SQLite ignores a null statement here, so a failed prepare needs no case of its own.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void BindText(int index, std::string_view text) {
        // The length is passed because a string_view need not end in a zero, and SQLITE_TRANSIENT
        // makes SQLite copy the text, so the caller's buffer need not outlive the call.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

// On failure this returns null and puts the reason in `problem` without logging, so that each
// caller can word its own message.
std::unique_ptr<KeyValueStore> KeyValueStore::OpenNamed(const std::string& name, std::filesystem::path file,
                                                        std::string& problem) {
    sqlite3* db = nullptr;
    if (sqlite3_open(name.c_str(), &db) != SQLITE_OK) {
        problem = std::string("the key/value store cannot be opened: ") +
                  (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        // The message belongs to that handle, so it is read first.
        sqlite3_close(db);
        return nullptr;
    }
    // The store owns the connection from here on; the failure return below closes it through the
    // destructor.
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(db, std::move(file)));
    if (!store->Exec("PRAGMA journal_mode=WAL") ||
        !store->Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
                     "ivalue INTEGER, rvalue REAL, tvalue TEXT)")) {
        // A file of something else is not ours to use; any other refusal is the disk's or the folder's.
        problem = sqlite3_errcode(db) == SQLITE_NOTADB ? "is not a key/value store: " : "cannot be used: ";
        problem += sqlite3_errmsg(db);
        return nullptr;
    }
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& file) {
    std::error_code ec;
    // The error is not looked at here: if the folder is still missing, opening the file fails and
    // that gets reported.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::string problem;
    auto store = OpenNamed(file.string(), file, problem);
    if (!store) Debug::LogError("{}: {}", file.string(), problem);
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
    std::string problem;
    auto store = OpenNamed(":memory:", ":memory:", problem);
    if (!store) Debug::LogError("the key/value store in memory: {}", problem);
    return store;
}

namespace {
std::unique_ptr<KeyValueStore> g_local;
}  // namespace

// Opened on the first call and then kept, the memory fallback included, so a file that becomes
// usable later is not picked up until ResetLocal.
KeyValueStore& KeyValueStore::Local() {
    if (g_local) return *g_local;
    std::error_code ec;
    const std::filesystem::path file = Device::DataPath(ec) / kLocalFileName;
    std::string problem;
    if (ec)
        problem = "the data folder cannot be made: " + ec.message();
    else
        g_local = OpenNamed(file.string(), file, problem);
    if (!g_local) {
        Debug::LogError("{}: {}; this run keeps its settings and profile in memory only", file.string(),
                        problem);
        g_local = OpenInMemory();
    }
    return *g_local;
}

// References obtained from Local dangle after this, and its unsaved writes are lost; the next call
// to Local opens the store again.
void KeyValueStore::ResetLocal() { g_local.reset(); }

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}

KeyValueStore::~KeyValueStore() {
    // Unsaved writes are dropped, as they would be by a crash.
    if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // SQLite refuses to close a connection that has unfinalised statements; each Statement here is
    // local to a method, so none is left by now.
    sqlite3_close(db_);
}

bool KeyValueStore::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Outside a transaction SQLite would commit each statement by itself. If BEGIN fails the flag
// stays false, and the next write tries again.
void KeyValueStore::BeginIfNeeded() {
    if (!inTransaction_) inTransaction_ = Exec("BEGIN");
}

std::optional<KeyValueStore::Value> KeyValueStore::Read(std::string_view key) {
    Statement s(db_, "SELECT kind, ivalue, rvalue, tvalue FROM prefs WHERE key = ?1");
    if (!s) return std::nullopt;
    s.BindText(1, key);
    if (sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    Value v(static_cast<Kind>(sqlite3_column_int(s.get(), 0)));
    v.integer = sqlite3_column_int64(s.get(), 1);
    v.real = sqlite3_column_double(s.get(), 2);
    // A NULL column gives a null pointer and leaves the text empty. The byte count is asked for
    // after the text, so it measures the UTF-8 form, and it keeps any zero bytes inside the value.
    if (auto* t = sqlite3_column_text(s.get(), 3))
        v.text.assign(reinterpret_cast<const char*>(t),
                      static_cast<size_t>(sqlite3_column_bytes(s.get(), 3)));
    return v;
}

void KeyValueStore::Write(std::string_view key, const Value& v) {
    BeginIfNeeded();
    // The key is the primary key, so REPLACE swaps the whole row, kind included: after
    // SetString("a", "x") and then SetInt("a", 5), GetString("a") returns its default.
    Statement s(
        db_, "INSERT OR REPLACE INTO prefs (key, kind, ivalue, rvalue, tvalue) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!s) return;
    s.BindText(1, key);
    sqlite3_bind_int(s.get(), 2, static_cast<int>(v.kind));
    sqlite3_bind_int64(s.get(), 3, v.integer);
    sqlite3_bind_double(s.get(), 4, v.real);
    s.BindText(5, v.text);
    if (sqlite3_step(s.get()) != SQLITE_DONE)
        Debug::LogError("{}: '{}' cannot be written: {}", file_.string(), key, sqlite3_errmsg(db_));
}

// True for a value of any kind, so a key can exist while the getter of another kind still returns
// its default.
bool KeyValueStore::HasKey(std::string_view key) { return Read(key).has_value(); }

void KeyValueStore::DeleteKey(std::string_view key) {
    // The deletion waits for Save like a write does, and is undone if the store closes before
    // that.
    BeginIfNeeded();
    Statement s(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!s) return;
    s.BindText(1, key);
    sqlite3_step(s.get());
}

void KeyValueStore::DeleteAll() {
    BeginIfNeeded();
    Exec("DELETE FROM prefs");
}

int32_t KeyValueStore::GetInt(std::string_view key, int32_t defaultValue) {
    auto v = Read(key);
    // Kinds are not converted: a key stored as the float 2.5 gives `defaultValue` here, not 2.
    return v && v->kind == Kind::Int ? static_cast<int32_t>(v->integer) : defaultValue;
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) {
    auto v = Read(key);
    return v && v->kind == Kind::Float ? static_cast<float>(v->real) : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = Read(key);
    return v && v->kind == Kind::Text ? v->text : std::string(defaultValue);
}

void KeyValueStore::SetInt(std::string_view key, int32_t value) {
    Value v(Kind::Int);
    v.integer = value;
    Write(key, v);
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
    Value v(Kind::Float);
    // A double holds every finite float exactly, so GetFloat narrows it back to the same number.
    v.real = value;
    Write(key, v);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    Value v(Kind::Text);
    v.text = std::string(value);
    Write(key, v);
}

bool KeyValueStore::Save() {
    if (!inTransaction_) return true;
    // The flag can be cleared up front because the transaction ends either way. A failed COMMIT
    // may leave it open, and the ROLLBACK below then closes it so that the next BEGIN can work;
    // the changes since the last Save are lost.
    inTransaction_ = false;
    if (Exec("COMMIT")) return true;
    // Logged before the ROLLBACK, which would replace SQLite's message with its own result.
    Debug::LogError("{}: the key/value store could not be saved: {}", file_.string(), sqlite3_errmsg(db_));
    Exec("ROLLBACK");
    return false;
}
