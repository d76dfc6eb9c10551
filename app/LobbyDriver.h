#pragma once
// Input for lobby runs without a player (headless runs, tests, the start-up benchmark), given to the real
// screens as a player's taps would reach them: the name typed into the registration screen's entry and
// its button pressed, and buttons pressed by their object's name, one after another, each once it is
// shown and interactable and at least `kPressGap` game seconds after the previous one. It also writes
// the lobby's milestones to the log ("lobby: name entry shown", "lobby: main menu ready").
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class MainMenuController;
class RegistrationController;

class LobbyDriver : public Singleton<LobbyDriver> {
public:
    static constexpr float kPressGap = 1;

    std::optional<std::string> name;
    std::deque<std::string> presses;

    // Times each milestone was reached so far.
    int nameEntries() const { return nameEntries_; }
    int mainMenus() const { return mainMenus_; }

protected:
    void Update() override;

private:
    void WatchRegistration();
    void WatchMainMenu();
    void PressNext();

    Ref<RegistrationController> typedInto_;
    Ref<RegistrationController> shownEntry_;
    Ref<MainMenuController> readyMenu_;
    double lastPress_ = -1e9;
    int nameEntries_ = 0;
    int mainMenus_ = 0;
};
