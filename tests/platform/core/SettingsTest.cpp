/*
 * Tests the static Settings store: defaults, values from a file, overrides from a single text
 * line, and the refusal of undeclared keys. The SettingKey objects declare which names are
 * accepted, and every key set here must be among them. Because the store is shared by the whole
 * process, the fixture clears it before and after each test.
 */
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// These three names are the complete list expected in the "unknown setting" message, which is
// sorted by name and not by declaration. Declaring another key in this program changes that text.
const SettingKey kIp{"relay.fallback_ip"};
const SettingKey kToken{"relay.fallback_token"};
const SettingKey kA{"a"};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Settings::Clear(); }
    void TearDown() override { Settings::Clear(); }
    // The process id keeps parallel test processes apart, but a second Write in one process
    // overwrites the first. The temporary stream closes at the end of its statement, so the text
    // is on disk before the path is returned.
    std::filesystem::path Write(const std::string& text) {
        auto p =
            std::filesystem::temp_directory_path() / ("brasmoria-settings-" + std::to_string(::getpid()));
        std::ofstream(p) << text;
        return p;
    }
};

TEST_F(SettingsTest, DefaultsFileAndOverrides) {
    EXPECT_EQ(Settings::GetString("relay.fallback_ip", "::ffff:127.0.0.1"), "::ffff:127.0.0.1");
    // Covers a comment line, a blank line, and an equals sign with and without spaces around it.
    auto file = Write("# relay\nrelay.fallback_ip = ::ffff:10.0.0.7\n\nrelay.fallback_token=321\n");
    ASSERT_TRUE(Settings::LoadFile(file));
    EXPECT_EQ(Settings::GetString("relay.fallback_ip", ""), "::ffff:10.0.0.7");
    EXPECT_EQ(Settings::GetInt("relay.fallback_token", 0), 321);
    ASSERT_TRUE(Settings::SetFromText("relay.fallback_token=555"));
    EXPECT_EQ(Settings::GetInt("relay.fallback_token", 0), 555);
    EXPECT_FALSE(Settings::SetFromText("no equals sign"));
    std::filesystem::remove(file);
}

TEST_F(SettingsTest, AnUndeclaredKeyIsRefusedWithOneLineAndChangesNothing) {
    LogCapture log;
    EXPECT_FALSE(Settings::SetFromText("relay.fallback_tokn=1"));
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "unknown setting 'relay.fallback_tokn' (settings: a, relay.fallback_ip, "
                        "relay.fallback_token)"),
              1);
    // The first line is valid and the second is not. The load is refused as a whole, so "a" must
    // stay unset, not become 2.
    auto file = Write("a = 2\nrelay.fallbackip = ::1\n");
    EXPECT_FALSE(Settings::LoadFile(file));
    EXPECT_EQ(log.CountContaining(file.string() + ":2: unknown setting 'relay.fallbackip'"), 1);
    EXPECT_EQ(Settings::GetString("a", "unset"), "unset");
    EXPECT_EQ(Settings::GetString("relay.fallback_token", "unset"), "unset");
    std::filesystem::remove(file);
}

}  // namespace
