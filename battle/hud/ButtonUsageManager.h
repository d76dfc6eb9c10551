#pragma once
// The battle's back-to-menu action, bound to the HUD's back button and to the result panel's button: the
// click sound; offline the early-leave report (RequestGameFinish(true)), whose failure is logged as
// "No connection" and does not stop the leave; "LeaveGameScene"; then the main menu. One per battle
// screen; a later one destroys its own object.
//
// Opening the main menu is the program's: it sets OpenMainMenu (until the lobby exists the program
// quits there). Without it the battle stays where it is and says so.
#include "platform/core/Object.h"
#include "platform/core/SceneSingleton.h"

#include <functional>
#include <string_view>
#include <vector>

class Button;

namespace GamePlay {

class ButtonUsageManager : public SceneSingleton<ButtonUsageManager> {
public:
    // Leaves the battle for the main menu; set by the program, shared by every battle.
    static inline std::function<void()> OpenMainMenu;

    // The phone's back key (Escape, a gamepad's B): presses the first of these buttons that is shown.
    static constexpr std::string_view kBackKey = "Cancel";
    std::vector<Ref<Button>> backButtons;

    void BackToMenu();

protected:
    void Update() override;
};

}  // namespace GamePlay
