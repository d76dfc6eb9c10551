/*
 * Runs a throwaway database server for one process. Get starts it on first use, through Start, and
 * hands out the same instance afterwards; NewDatabase then gives each caller a separate database
 * on it. RunTool launches the outside programs, and the destructor stops the server and deletes
 * its folder.
 */
#include "PrivatePostgres.h"

#include "servers/backend/SqlConnection.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

extern char** environ;

namespace BackendTest {

namespace {
// The newest installed PostgreSQL server's programs, or "".
std::string PostgresBin() {
    std::string best;
    std::error_code ec;
    // With the error code passed, a missing folder gives an empty loop instead of an exception, so
    // the result stays "".
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string bin = (entry.path() / "bin").string();
        if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
    }
    return best;
}
const std::string kPostgresBin = PostgresBin();
}  // namespace

int RunTool(const std::vector<std::string>& args, bool asPostgres) {
    std::vector<std::string> full;
    if (asPostgres && geteuid() == 0) full = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers borrow the strings in full, which must not grow or change from here on.
    for (auto& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the program must be given by path. A result of -1 means
    // it did not start or did not exit normally.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PrivatePostgres* PrivatePostgres::Get() {
    static std::unique_ptr<PrivatePostgres> instance = [] {
        auto pg = std::make_unique<PrivatePostgres>();
        // A failed start is remembered as null and not retried; the reset runs the destructor,
        // which removes a half-made folder.
        if (kPostgresBin.empty() || !pg->Start()) pg.reset();
        return pg;
    }();
    return instance.get();
}

bool PrivatePostgres::Start() {
    char name[] = "/tmp/brasmoria-pg-XXXXXX";
    if (!mkdtemp(name)) return false;
    folder_ = name;
    // mkdtemp makes the folder for its creator alone, so the postgres user could not enter it
    // without this.
    if (geteuid() == 0 && RunTool({"/bin/chown", "postgres", folder_}, false) != 0) return false;
    const std::string data = folder_ + "/data";
    if (RunTool({kPostgresBin + "/initdb", "-D", data, "-A", "trust", "-U", "brasmoria", "-E", "UTF8",
                 "--no-sync"},
                true) != 0)
        return false;
    // Only the unix socket in the private folder: no TCP port to collide with anything.
    running_ = RunTool({kPostgresBin + "/pg_ctl", "-D", data, "-l", folder_ + "/log", "-w", "-o",
                        "-p 5432 -k " + folder_ + " -c listen_addresses='' -c fsync=off", "start"},
                       true) == 0;
    // NewDatabase can connect at once, because -w made pg_ctl wait for the server to be ready.
    return running_;
}

PrivatePostgres::~PrivatePostgres() {
    // The server must stop before its files go; an immediate stop is enough for data that is
    // deleted next.
    if (running_)
        RunTool({kPostgresBin + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"}, true);
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string PrivatePostgres::NewDatabase(std::string& error) {
    // In process 4711 the first call gives test4711_1. The name needs no SQL quoting.
    const std::string name = "test" + std::to_string(getpid()) + "_" + std::to_string(++counter_);
    const std::string base = "postgresql:///postgres?host=" + folder_ + "&port=5432&user=brasmoria";
    auto admin = OpenPostgres(base, error);
    if (!admin || !admin->ExecScript("CREATE DATABASE " + name, error)) return {};
    return "postgresql:///" + name + "?host=" + folder_ + "&port=5432&user=brasmoria";
}

}  // namespace BackendTest
