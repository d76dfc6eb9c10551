// The content check program, run as a developer runs it: over the real content and over a spoilt copy.
#include "battle/content/Content.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Runs the built checker through the shell, gathers what it prints and compares that text and the
// exit status with what is expected. Both tests go through RunCheck: one passes the default
// content directory, the other a temporary copy with three files altered. The tests match message
// wording, so rewording a message in the checker means changing it here too.
struct CheckRun {
    int status = -1;
    std::string out;
};

CheckRun RunCheck(const fs::path& content) {
    const std::string command =
        std::string("'") + CONTENT_CHECK_PROGRAM + "' --content '" + content.string() + "' 2>&1";
    CheckRun r;
    FILE* pipe = popen(command.c_str(), "r");
    // With no pipe, status keeps its -1, which neither test accepts.
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) r.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    // pclose gives a wait status, not the exit code, so it must be unpacked; a child ended by a
    // signal counts as -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(ContentCheckProgram, PassesTheRealContent) {
    const CheckRun r = RunCheck(GamePlay::DefaultContentDirectory());
    EXPECT_EQ(r.status, 0) << r.out;
    // The program adds one for the state graph to the loader's count, so 14 means 13 loaded files.
    // Full equality also rejects any stray output.
    EXPECT_EQ(r.out, "content: 14 files OK\n");
}

TEST(ContentCheckProgram, PrintsOneLinePerProblemAndFails) {
    const fs::path root =
        fs::temp_directory_path() / ("content_check_" + std::to_string(std::random_device{}()));
    const fs::path dir = root / "content";
    fs::create_directories(dir);
    fs::copy(GamePlay::DefaultContentDirectory(), dir, fs::copy_options::recursive);
    {
        std::ifstream in(dir / "robots" / "tank.json");
        Json j = Json::parse(in);
        j["values"].erase("complexity");
        // The parse is done before truncation, and the temporary stream closes at the end of the
        // statement, so the text is written before the checker starts.
        std::ofstream(dir / "robots" / "tank.json", std::ios::trunc) << j.dump(2);
    }
    {
        // A spawn point in the middle of the forest's big boulder: the file is sound, the battlefield is not.
        std::ifstream in(dir / "arenas" / "map0.json");
        Json j = Json::parse(in);
        j["spawnPoints"][3]["position"] = {0, 0, 0};
        std::ofstream(dir / "arenas" / "map0.json", std::ios::trunc) << j.dump(2);
    }
    {
        // A state that names an action the graph does not have.
        std::ifstream in(dir / "bots" / "graph.json");
        Json j = Json::parse(in);
        // Key order is kept, so this is the first state in the file.
        j["states"].begin().value()["actions"] = {"NoSuchAction"};
        std::ofstream(dir / "bots" / "graph.json", std::ios::trunc) << j.dump(2);
    }
    const CheckRun r = RunCheck(dir);
    fs::remove_all(root);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("content/robots/tank.json: values has no complexity\n"), std::string::npos) << r.out;
    // The missing value must not also bring a follow-on complaint about an absent robot.
    EXPECT_EQ(r.out.find("no file gives robotId"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("content/arenas/map0.json: spawn point 3 (0, 0, 0) is not on the nav mesh\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("content/arenas/map0.json: spawn point 3 (0, 0, 0) is blocked by BoulderBig\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("content/bots/graph.json: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("names no action \"NoSuchAction\""), std::string::npos) << r.out;
    // The leading newline proves the summary follows at least one problem line.
    EXPECT_NE(r.out.find("\ncontent: "), std::string::npos);
    EXPECT_EQ(r.out.find("files OK"), std::string::npos);
}

}  // namespace
