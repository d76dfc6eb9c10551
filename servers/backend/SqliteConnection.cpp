// The SQLite side of SqlConnection: one file, write-ahead log, every change in the caller's transaction.
// Each statement text is prepared once per connection and kept: the store speaks a few dozen of them.
#include "SqlConnection.h"

#include <sqlite3.h>

#include <charconv>
#include <map>
#include <string>

int64_t SqlRow::Int(size_t column) const {
    if (column >= columns.size() || !columns[column]) return 0;
    const std::string& text = *columns[column];
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string SqlRow::Text(size_t column) const {
    if (column >= columns.size() || !columns[column]) return {};
    return *columns[column];
}

namespace {

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override {
        for (auto& [text, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close_v2(db_);
    }

    Engine engine() const override { return Engine::Sqlite; }

    SqlStatus Exec(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
                   std::string& error) override {
        sqlite3_stmt* statement = Prepare(sql, error);
        if (!statement) return SqlStatus::Failed;
        for (size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(statement, name.c_str());
            if (index == 0) continue;
            if (const auto* n = std::get_if<int64_t>(&params[i])) {
                sqlite3_bind_int64(statement, index, *n);
            } else if (const auto* s = std::get_if<std::string>(&params[i])) {
                sqlite3_bind_text(statement, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(statement, index);
            }
        }
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            if (!rows) continue;
            SqlRow& row = rows->emplace_back();
            const int count = sqlite3_column_count(statement);
            for (int c = 0; c < count; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.columns.emplace_back();
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.columns.emplace_back(
                        std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
        }
        SqlStatus status = SqlStatus::Ok;
        if (step != SQLITE_DONE) {
            const int extended = sqlite3_extended_errcode(db_);
            status = extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY
                         ? SqlStatus::Conflict
                         : SqlStatus::Failed;
            error = sqlite3_errmsg(db_);
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return status;
    }

    bool ExecScript(std::string_view sql, std::string& error) override {
        char* message = nullptr;
        if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = message ? message : "unknown error";
        sqlite3_free(message);
        return false;
    }

private:
    sqlite3_stmt* Prepare(std::string_view sql, std::string& error) {
        if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &statement, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            sqlite3_finalize(statement);
            return nullptr;
        }
        statements_.emplace(std::string(sql), statement);
        return statement;
    }

    sqlite3* db_;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, SqliteRole role, std::string& error) {
    sqlite3* db = nullptr;
    // A connection is leased to one thread at a time, so SQLite's own locking per call is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return nullptr;
    }
    auto connection = std::make_unique<SqliteConnection>(db);
    // Another process on the same file waits for the lock instead of failing at once. The write-ahead log
    // with NORMAL syncing keeps every commit through a crash of this program: a commit is in the log file
    // (the kernel's page cache) before it returns, only a power cut may lose the last few.
    sqlite3_busy_timeout(db, 5000);
    if (!connection->ExecScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
                                "PRAGMA temp_store=MEMORY;",
                                error))
        return nullptr;
    // A reader reads the last commit while the writer writes the next one, and may never write itself.
    if (role == SqliteRole::Reader && !connection->ExecScript("PRAGMA query_only=ON;", error)) return nullptr;
    return connection;
}
