#include "Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

ProcessResult Brasmoria(const std::vector<std::string>& args) { return RunProcess(BRASMORIA_BIN, args); }

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

struct BadCommandLine {
    std::vector<std::string> args;
    const char* mentions;
};

class ProgramRejects : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(ProgramRejects, WithOneClearLineAndStatusTwo) {
    auto r = Brasmoria(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadFlags, ProgramRejects,
    ::testing::Values(BadCommandLine{{"--bogus"}, "--bogus"}, BadCommandLine{{"--speed", "fast"}, "--speed"},
                      BadCommandLine{{"--speed", "-2"}, "--speed"},
                      BadCommandLine{{"--frames", "0"}, "--frames"},
                      BadCommandLine{{"--seconds", "soon"}, "--seconds"},
                      BadCommandLine{{"--log-level", "loud"}, "--log-level"},
                      BadCommandLine{{"--seed", "-1"}, "--seed"},
                      BadCommandLine{{"--frames", "2", "--seconds", "1"}, "excludes"},
                      BadCommandLine{{"--headless", "--scene", "NoSuchScene"}, "NoSuchScene"}));

TEST(ProgramTest, HelpListsTheFlagsAndExitsZero) {
    auto r = Brasmoria({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* flag :
         {"--headless", "--seed", "--seconds", "--frames", "--speed", "--scene", "--log-level"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

}  // namespace
