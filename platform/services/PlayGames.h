#pragma once
// The platform account service of Android phones, as the sign-in asks of it. A desktop has no such
// service: it reports itself not installed unless the settings describe one ("play_games.installed" = 1),
// so that the guest sign-in runs. A configured service signs in when "play_games.sign_in" allows it and
// hands out "play_games.auth_code" as its server auth code (none when the setting is empty). Codes and
// tokens never reach the log.
#include <functional>
#include <string>

struct PlayGamesConfiguration {
    bool requestServerAuthCode = false;
    bool forceRefresh = false;
    bool requestIdToken = false;
    bool debugLog = false;
};

class PlayGames {
public:
    using SignInCallback = std::function<void(bool success, const std::string& message)>;
    using AuthCodeCallback = std::function<void(const std::string& code)>;

    // The service's application is installed (its package has a launch entry).
    static bool IsInstalled();
    static void Configure(const PlayGamesConfiguration& configuration);
    static void Activate();
    static bool IsAuthenticated();
    // Signs the local user in (a real service may show its own dialog); `done` runs with the outcome.
    static void Authenticate(const SignInCallback& done);
    // A fresh server auth code, delivered to `done` (empty on failure). Without Configure asking for
    // one, or before Activate, there is none.
    static void GetAnotherServerAuthCode(bool reAuthenticate, const AuthCodeCallback& done);
    // Forgets the sign-in, the configuration and the activation (tests).
    static void Reset();
};
