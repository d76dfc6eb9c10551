#pragma once
// A PostgreSQL server of the program's own, on a unix socket in a temporary folder, for the backend's
// tests and its benchmark; no gtest here, so both can use it.
#include <string>
#include <vector>

namespace BackendTest {

// Runs a program and waits for it; as root the PostgreSQL tools run as the "postgres" user.
int RunTool(const std::vector<std::string>& args, bool asPostgres);

// Started once per program and stopped when the program ends. Empty when the PostgreSQL server is not
// installed.
class PrivatePostgres {
public:
    static PrivatePostgres* Get();
    // A link to a new, empty database, or "" with `error`.
    std::string NewDatabase(std::string& error);
    const std::string& folder() const { return folder_; }
    ~PrivatePostgres();

private:
    bool Start();
    std::string folder_;
    int counter_ = 0;
    bool running_ = false;
};

}  // namespace BackendTest
