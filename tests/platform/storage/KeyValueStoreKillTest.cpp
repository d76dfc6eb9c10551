// A writer killed at random moments (SIGKILL, no chance to clean up) while it writes and saves in a
// loop: after each kill the store opens, holds every step the writer reported saved, and holds exactly
// one whole step: every key as that step left it, none half-written and none from a later unsaved step.
#include "platform/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr int kKeys = 16;
constexpr int kTrials = 100;

// Big enough that a value spans several pages of the file.
std::string TextOf(int64_t step) {
    std::string text = "step " + std::to_string(step) + ":";
    while (text.size() < 6000) text += std::to_string(step * 7919 % 1000003) + ",";
    return text;
}

// The step that last wrote key `k` when the writer has saved steps 0..last (-1: none yet).
int64_t LastWriter(int k, int64_t last) {
    if (last < k) return -1;
    return last - ((last - k) % kKeys);
}

// The child: step n writes "text{n % kKeys}", "int{n % kKeys}" and "float{n % kKeys}", then "step" = n,
// saves, and reports n on the pipe. Runs until killed.
[[noreturn]] void Writer(const std::filesystem::path& file, int64_t first, int report) {
    auto store = KeyValueStore::Open(file);
    if (!store) _exit(3);
    for (int64_t n = first;; ++n) {
        const int k = static_cast<int>(n % kKeys);
        store->SetString("text" + std::to_string(k), TextOf(n));
        store->SetInt("int" + std::to_string(k), static_cast<int32_t>(n));
        store->SetFloat("float" + std::to_string(k), static_cast<float>(n) + 0.5f);
        store->SetInt("step", static_cast<int32_t>(n));
        if (!store->Save()) _exit(4);
        if (write(report, &n, sizeof n) != sizeof n) _exit(5);
    }
}

TEST(KeyValueStoreKillTest, EverySavedStepSurvivesAKillAndNoStepIsTorn) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("brasmoria-kv-kill-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto file = dir / "prefs.db";
    std::mt19937 random(20261225);
    int64_t next = 0;  // the step the next writer starts with
    int killedInSave = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Writer(file, next, fds[1]);
        }
        close(fds[1]);
        // Let it save a random number of steps, then kill it a random moment later: mostly in the
        // middle of the next step's writes or its commit.
        int64_t reported = next - 1;
        const int wanted = static_cast<int>(random() % 12);
        for (int i = 0; i < wanted; ++i) {
            int64_t n = 0;
            ASSERT_EQ(read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
            reported = n;
        }
        usleep(static_cast<useconds_t>(random() % 3000));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own with " << WEXITSTATUS(status);
        for (int64_t n = 0; read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);) reported = n;
        close(fds[0]);

        auto store = KeyValueStore::Open(file);
        ASSERT_NE(store, nullptr);
        const int64_t last = store->HasKey("step") ? store->GetInt("step") : -1;
        EXPECT_GE(last, reported) << "a step reported saved is gone";
        if (last > reported) ++killedInSave;  // committed, but killed before Save returned or it said so
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = std::to_string(k);
            const int64_t writer = LastWriter(k, last);
            if (writer < 0) {
                EXPECT_FALSE(store->HasKey("text" + key)) << key;
                continue;
            }
            EXPECT_EQ(store->GetString("text" + key), TextOf(writer)) << key;
            EXPECT_EQ(store->GetInt("int" + key, -1), writer) << key;
            EXPECT_FLOAT_EQ(store->GetFloat("float" + key, -1), static_cast<float>(writer) + 0.5f) << key;
        }
        if (HasFailure()) break;
        next = last + 1;
    }
    RecordProperty("kills_during_a_save", killedInSave);
    RecordProperty("steps_saved", static_cast<int>(next));
    std::filesystem::remove_all(dir);
}

}  // namespace
