/*
 * Plays the account service from settings and one state shared by the whole process. Configure
 * stores the options, Activate switches an installed service on, and Authenticate can succeed
 * after that. Callbacks run before the call that takes them returns.
 */
#include "PlayGames.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace {

const SettingKey kInstalled{"play_games.installed"};
const SettingKey kSignIn{"play_games.sign_in"};
const SettingKey kAuthCode{"play_games.auth_code"};

struct State {
    PlayGamesConfiguration configuration;
    bool active = false;
    bool signedIn = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool PlayGames::IsInstalled() { return Settings::GetInt(kInstalled.name, 0) != 0; }

void PlayGames::Configure(const PlayGamesConfiguration& configuration) {
    state().configuration = configuration;
}

void PlayGames::Activate() {
    if (!IsInstalled()) return;
    state().active = true;
    if (state().configuration.debugLog) Debug::Log("PlayGames: activated");
}

bool PlayGames::IsAuthenticated() { return state().active && state().signedIn; }

void PlayGames::Authenticate(const SignInCallback& done) {
    // A missing sign-in setting counts as 1, so an active service accepts by default. A refusal
    // also clears an earlier sign-in.
    const bool allowed = state().active && Settings::GetInt(kSignIn.name, 1) != 0;
    state().signedIn = allowed;
    if (done) done(allowed, allowed ? "signed in" : "the service refused the sign-in");
}

void PlayGames::GetAnotherServerAuthCode(bool reAuthenticate, const AuthCodeCallback& done) {
    // Authenticate accepts an empty callback; its outcome is picked up from the shared state just
    // below.
    if (reAuthenticate && state().active && !state().signedIn) Authenticate({});
    std::string code;
    if (IsAuthenticated() && state().configuration.requestServerAuthCode)
        code = Settings::GetString(kAuthCode.name, "");
    if (done) done(code);
}

void PlayGames::Reset() { state() = State{}; }
