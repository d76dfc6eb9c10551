// Runs the fuzz entries over the committed corpus (tests/fuzz/corpus/<target>/), so that every build
// exercises the parsing paths the fuzzer found, without clang.
#include "FuzzEntries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Returns the number of corpus files only, without the two fixed inputs at the end, so that the
// callers' check for more than 0 fails on an empty directory.
int RunCorpus(const char* target, void (*entry)(const uint8_t*, size_t)) {
    const char* root = std::getenv("BRASMORIA_SOURCE_DIR");
    EXPECT_NE(root, nullptr) << "BRASMORIA_SOURCE_DIR is not set";
    // EXPECT_NE lets the function go on, so it has to leave before the null pointer reaches the
    // path.
    if (root == nullptr) return 0;
    const std::filesystem::path dir = std::filesystem::path(root) / "tests/fuzz/corpus" / target;
    int files = 0;
    // Throws when the directory does not exist, which fails the test as well.
    for (const auto& entry_ : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry_.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entry(bytes.data(), bytes.size());
        ++files;
    }
    // And the degenerate inputs.
    entry(nullptr, 0);
    // What 0xFF does depends on the target: the relay client takes 255 % 6 = 3 and reads a zero
    // argument, while the match message entry returns because it needs three bytes.
    const uint8_t one = 0xFF;
    entry(&one, 1);
    return files;
}

TEST(FuzzRegressionTest, RelayClientCorpus) { EXPECT_GT(RunCorpus("relay_client", FuzzRelayClient), 0); }
TEST(FuzzRegressionTest, RelayServerCorpus) { EXPECT_GT(RunCorpus("relay_server", FuzzRelayServer), 0); }
TEST(FuzzRegressionTest, RelayControlCorpus) { EXPECT_GT(RunCorpus("relay_control", FuzzRelayControl), 0); }
TEST(FuzzRegressionTest, StreamFramerCorpus) { EXPECT_GT(RunCorpus("stream_framer", FuzzStreamFramer), 0); }
TEST(FuzzRegressionTest, MatchMessagesCorpus) {
    EXPECT_GT(RunCorpus("match_messages", FuzzMatchMessages), 0);
}
TEST(FuzzRegressionTest, RpcClientCorpus) { EXPECT_GT(RunCorpus("rpc_client", FuzzRpcClient), 0); }
TEST(FuzzRegressionTest, RpcServerCorpus) { EXPECT_GT(RunCorpus("rpc_server", FuzzRpcServer), 0); }

}  // namespace
