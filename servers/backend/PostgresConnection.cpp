// The PostgreSQL side of SqlConnection, on libpq: parameters travel apart from the statement text. Each
// statement text is prepared once per connection (the server plans it once), then only executed.
#include "SqlConnection.h"

#include <libpq-fe.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Owns the PGconn and closes it when destroyed. Prepared statements live in the server's session,
// so prepared_ must match the session db_ has at the moment; Recover keeps the two together.
class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(PGconn* db) : db_(db) {}
    ~PostgresConnection() override { PQfinish(db_); }

    Engine engine() const override { return Engine::Postgres; }

    SqlStatus Exec(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
                   std::string& error) override {
        // Holds the digits of integer parameters while `values` points at them. It gets its full
        // size up front, since growing it later could move the strings and leave those pointers
        // dangling.
        std::vector<std::string> texts(params.size());
        // An entry that stays null is sent as SQL NULL, which is what a parameter that is neither
        // integer nor string becomes.
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (const auto* n = std::get_if<int64_t>(&params[i])) {
                texts[i] = std::to_string(*n);
                values[i] = texts[i].c_str();
            } else if (const auto* s = std::get_if<std::string>(&params[i])) {
                values[i] = s->c_str();
            }
        }
        const std::string* name = Prepare(sql, static_cast<int>(params.size()), error);
        if (!name) return SqlStatus::Failed;
        // The null lengths and formats mean that every parameter goes as zero-terminated text, and
        // the last 0 asks for text results, so numbers come back as digits too.
        PGresult* result = PQexecPrepared(db_, name->c_str(), static_cast<int>(params.size()), values.data(),
                                          nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        SqlStatus outcome = SqlStatus::Ok;
        // Rows are appended to what the caller's vector already holds. With a null `rows` a result
        // set is dropped and the call still counts as Ok.
        if (status == PGRES_TUPLES_OK && rows) {
            const int count = PQntuples(result), fields = PQnfields(result);
            for (int r = 0; r < count; ++r) {
                SqlRow& row = rows->emplace_back();
                for (int c = 0; c < fields; ++c) {
                    // PQgetvalue gives an empty string for NULL as well, so only this test tells
                    // the two apart.
                    if (PQgetisnull(result, r, c))
                        row.columns.emplace_back();
                    else
                        row.columns.emplace_back(std::string(PQgetvalue(result, r, c),
                                                             static_cast<size_t>(PQgetlength(result, r, c))));
                }
            }
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            // 23505 is the SQLSTATE of a unique violation, reported apart as Conflict. The field
            // is null when the error did not come from the server, such as a lost connection, and
            // that counts as Failed.
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            outcome = state && std::strcmp(state, "23505") == 0 ? SqlStatus::Conflict : SqlStatus::Failed;
            error = PQresultErrorMessage(result);
            while (!error.empty() && error.back() == '\n') error.pop_back();
            // This may clear prepared_, after which `name` dangles and must not be used. The
            // failed statement is not sent again here.
            Recover();
        }
        PQclear(result);
        return outcome;
    }

    bool ExecScript(std::string_view sql, std::string& error) override {
        // The copy supplies the terminating zero that a string_view does not promise. PQexec takes
        // several statements in one text, which a prepared statement cannot.
        PGresult* result = PQexec(db_, std::string(sql).c_str());
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) {
            error = PQresultErrorMessage(result);
            while (!error.empty() && error.back() == '\n') error.pop_back();
        }
        PQclear(result);
        return ok;
    }

private:
    // The name of the prepared statement of `sql`, prepared now when it is new.
    const std::string* Prepare(std::string_view sql, int count, std::string& error) {
        // The map's std::less<> lets it search by string_view without building a string.
        if (auto found = prepared_.find(sql); found != prepared_.end()) return &found->second;
        // Names run s0, s1, s2 by the map's size. Entries are only added, or all cleared with the
        // session, so a name is not used twice in one session.
        std::string name = "s" + std::to_string(prepared_.size());
        PGresult* result = PQprepare(db_, name.c_str(), std::string(sql).c_str(), count, nullptr);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok) {
            error = PQresultErrorMessage(result);
            while (!error.empty() && error.back() == '\n') error.pop_back();
        }
        PQclear(result);
        if (!ok) {
            Recover();
            return nullptr;
        }
        // Map nodes do not move, so the pointer holds while other statements are added, until
        // Recover clears the map.
        return &prepared_.emplace(std::string(sql), std::move(name)).first->second;
    }

    // A lost connection is made again; its prepared statements went with it.
    void Recover() {
        // An ordinary SQL error leaves the connection good, and the prepared statements stay.
        if (PQstatus(db_) != CONNECTION_BAD) return;
        PQreset(db_);
        prepared_.clear();
    }

    PGconn* db_;
    std::map<std::string, std::string, std::less<>> prepared_;  // statement text -> its name
};

// libpq prints notices (a table that already exists) on stderr by default.
void IgnoreNotice(void*, const char*) {}

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& link, std::string& error) {
    PGconn* db = PQconnectdb(link.c_str());
    if (PQstatus(db) != CONNECTION_OK) {
        // The message names the host and the reason; libpq leaves the password out of it.
        error = db ? PQerrorMessage(db) : "out of memory";
        while (!error.empty() && error.back() == '\n') error.pop_back();
        // A failed attempt still returns an object that has to be freed, and its message must be
        // copied before that. PQstatus and PQfinish both accept the null that PQconnectdb returns
        // when out of memory.
        PQfinish(db);
        return nullptr;
    }
    PQsetNoticeProcessor(db, IgnoreNotice, nullptr);
    return std::make_unique<PostgresConnection>(db);
}
