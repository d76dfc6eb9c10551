// The platform sign-in road and the URL opener as a desktop has them: Play Games absent unless the
// settings describe it, each failure with its message (the guest road then takes over), and the opener
// started without a shell with the address as its one argument.
#include "app/Login.h"
#include "platform/core/Runtime.h"
#include "platform/core/Settings.h"
#include "platform/services/PlayGames.h"
#include "platform/services/UrlOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The rows fail one step at a time, in the order the sign-in takes them: not installed, sign-in
// refused, no code. The first row has a good code ready, which shows that an earlier failure wins
// over it.
TEST(SignInServicesTest, PlayGamesReportsEachFailureOrHandsOverTheCode) {
    struct Case {
        const char* installed;
        const char* signIn;
        const char* code;
        std::string_view error;  // empty: the code comes
    } cases[] = {
        {"0", "1", "code-1", LoginGPG::kNoPlayGames},
        {"1", "0", "code-1", LoginGPG::kSignInFailed},
        {"1", "1", "", LoginGPG::kNoAuthCode},
        {"1", "1", "code-1", ""},
    };
    for (const Case& c : cases) {
        // A new engine and a reset PlayGames for each row keep the outcome of one sign-in from
        // reaching the next.
        Engine engine;
        PlayGames::Reset();
        Settings::Set("play_games.installed", c.installed);
        Settings::Set("play_games.sign_in", c.signIn);
        Settings::Set("play_games.auth_code", c.code);
        auto* login = GameObject::Create("Auth")->AddComponent<LoginGPG>();
        // Both strings are compared after the call, with no frame run in between, so the callbacks
        // must come before AuthLogin returns. An untouched string stays empty, which also catches
        // a row that reports an error and a code together.
        std::string code, error;
        login->AuthLogin([&](const std::string& got) { code = got; },
                         [&](const std::string& got) { error = got; });
        EXPECT_EQ(error, c.error) << c.installed << c.signIn << c.code;
        EXPECT_EQ(code, c.error.empty() ? c.code : "");
    }
    Settings::Clear();
    PlayGames::Reset();
}

TEST(SignInServicesTest, TheGuestRoadFailsWithItsMessageWhenTheDeviceHasNoId) {
    Engine engine;
    auto* login = GameObject::Create("Auth")->AddComponent<LoginUUID>();
    const auto platformId = LoginUUID::deviceIdentifier;
    LoginUUID::deviceIdentifier = [] { return std::string(); };
    std::string error;
    login->AuthUUID([](const std::string&, const std::string&) { FAIL(); },
                    [&](const std::string& got) { error = got; });
    EXPECT_EQ(error, LoginUUID::kNoUuid);
    LoginUUID::deviceIdentifier = [] { return std::string("dev-1"); };
    std::string id, os;
    login->AuthUUID([&](const std::string& a, const std::string& b) { id = a, os = b; }, {});
    EXPECT_EQ(id, "dev-1");
    EXPECT_EQ(os, DeviceOS::android);
    LoginUUID::deviceIdentifier = platformId;
}

TEST(SignInServicesTest, TheOpenerGetsTheAddressAsItsOneArgumentAndOddAddressesAreRefused) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
    // afterwards pattern holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "brasmoria-opener-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::filesystem::path folder = pattern;
    const std::filesystem::path script = folder / "opener";
    const std::filesystem::path seen = folder / "seen";
    // The script writes its argument count and then each argument, every item followed by a bar,
    // so one argument gives "1|address|". The temporary stream closes at the end of the statement,
    // which leaves the script complete before it is run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << seen.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Settings::Set("services.url_opener", script.string());
    // The characters &, $, ( and ; have a meaning to a shell, so the address arrives whole only if
    // no shell reads it on the way.
    const std::string url = "https://example.org/app?id=1&x=$(touch%20pwned);y";
    ASSERT_TRUE(UrlOpener::OpenURL(url));
    // The opener runs as a process of its own, so its output is awaited for about 2 s at most (200
    // waits of 10 ms).
    for (int i = 0; i < 200 && !std::filesystem::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The redirection creates the file before printf fills it, so the file can exist while still
    // empty; the short pause gives the text time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::stringstream text;
    text << std::ifstream(seen).rdbuf();
    EXPECT_EQ(text.str(), "1|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));

    // The working opener is still set here, so a refusal comes from the address itself: another
    // scheme, a leading dash that a program could read as an option, a space, a line break, or
    // nothing at all.
    for (const char* odd : {"file:///etc/passwd", "-x https://a", "https://a b", "https://a\nb", ""})
        EXPECT_FALSE(UrlOpener::OpenURL(odd)) << odd;
    Settings::Set("services.url_opener", (folder / "none").string());
    EXPECT_FALSE(UrlOpener::OpenURL("https://example.org"));  // no opener: one line, nothing started
    Settings::Clear();
    std::filesystem::remove_all(folder);
}

}  // namespace
