#pragma once
// One connection to the database behind the store. The store speaks one SQL for both engines: parameters
// are written $1, $2, ... and always bound, never spliced into the text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using SqlValue = std::variant<std::nullptr_t, int64_t, std::string>;

struct SqlRow {
    std::vector<std::optional<std::string>> columns;  // text form of each column; none for NULL

    int64_t Int(size_t column) const;  // 0 for NULL or a column that is not a number
    std::string Text(size_t column) const;
};

enum class SqlStatus {
    Ok,
    Conflict,  // a unique or primary key constraint refused the change
    Failed,
};

class SqlConnection {
public:
    enum class Engine { Sqlite, Postgres };

    virtual ~SqlConnection() = default;
    virtual Engine engine() const = 0;
    // Runs one statement; `rows` (when given) receives what it returns. On failure `error` says why.
    virtual SqlStatus Exec(std::string_view sql, const std::vector<SqlValue>& params,
                           std::vector<SqlRow>* rows, std::string& error) = 0;
    // Runs statements without parameters separated by ';' (the schema).
    virtual bool ExecScript(std::string_view sql, std::string& error) = 0;
};

// One file may have one writer connection and any number of reader connections.
enum class SqliteRole { Writer, Reader };
std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, SqliteRole role, std::string& error);
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& link, std::string& error);
