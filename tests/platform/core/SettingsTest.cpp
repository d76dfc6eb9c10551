#include "platform/core/Log.h"
#include "platform/core/Settings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Settings::Clear(); }
    void TearDown() override { Settings::Clear(); }
    std::filesystem::path Write(const std::string& text) {
        auto p =
            std::filesystem::temp_directory_path() / ("brasmoria-settings-" + std::to_string(::getpid()));
        std::ofstream(p) << text;
        return p;
    }
};

TEST_F(SettingsTest, DefaultsFileAndOverrides) {
    EXPECT_EQ(Settings::GetString("relay.fallback_ip", "::ffff:127.0.0.1"), "::ffff:127.0.0.1");
    auto file = Write("# relay\nrelay.fallback_ip = ::ffff:10.0.0.7\n\nrelay.fallback_token=321\n");
    ASSERT_TRUE(Settings::LoadFile(file));
    EXPECT_EQ(Settings::GetString("relay.fallback_ip", ""), "::ffff:10.0.0.7");
    EXPECT_EQ(Settings::GetInt("relay.fallback_token", 0), 321);
    ASSERT_TRUE(Settings::SetFromText("relay.fallback_token=555"));
    EXPECT_EQ(Settings::GetInt("relay.fallback_token", 0), 555);
    EXPECT_FALSE(Settings::SetFromText("no equals sign"));
    std::filesystem::remove(file);
}

TEST_F(SettingsTest, ABadFileChangesNothingAndNamesTheLine) {
    auto file = Write("a = 1\nthis line is wrong\n");
    LogCapture log;
    EXPECT_FALSE(Settings::LoadFile(file));
    EXPECT_EQ(Settings::GetString("a", "unset"), "unset");
    EXPECT_EQ(log.Count(file.string() + ":2: expected 'key = value'"), 1);
    Settings::Set("n", "12x");
    EXPECT_EQ(Settings::GetInt("n", 7), 7);
    std::filesystem::remove(file);
}

}  // namespace
