#pragma once
// The hub of the lobby: five buttons to the shop, the friends list, the hangar, the options and the
// battle. For its first 0.5 s a full-screen cover swallows every tap; then the menu counts as an open
// screen and the turntable may be dragged. Each transition plays the fade-out and waits
// GP::animtioinDelayChangeScreen before the next screen is built. A screen that this build does not
// have yet is announced in a message window instead; the battle button then starts a single-player
// battle on the chosen arena.
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <string_view>

class Animator;
class Button;
class GameObject;
class Image;

class MainMenuController : public Component {
public:
    static constexpr float kBlockSeconds = 0.5f;
    // What the buttons of the screens still to come say.
    static constexpr std::string_view kShopNotReady =
        "МАГАЗИН ПОКА НЕДОСТУПЕН: ОН ПОЯВИТСЯ В СЛЕДУЮЩЕЙ ВЕРСИИ ИГРЫ";
    static constexpr std::string_view kFriendsNotReady =
        "СПИСОК ДРУЗЕЙ ПОКА НЕДОСТУПЕН: ОН ПОЯВИТСЯ В СЛЕДУЮЩЕЙ ВЕРСИИ ИГРЫ";
    static constexpr std::string_view kGarageNotReady =
        "АНГАР ПОКА НЕДОСТУПЕН: ОН ПОЯВИТСЯ В СЛЕДУЮЩЕЙ ВЕРСИИ ИГРЫ";

    Button* shopBtn = nullptr;
    Button* friendsBtn = nullptr;
    Button* garageBtn = nullptr;
    Button* optionsBtn = nullptr;
    Button* battleBtn = nullptr;
    Image* blockImage = nullptr;
    Animator* screenAnimation = nullptr;

    // The menu's tree under `root` (its template), marked "MainMenu".
    static MainMenuController* Build(GameObject& root);

    void OpenShop();
    void OpenFriends();
    void OpenGarage();
    void OpenOptions();
    void ToBattle();

    // The first 0.5 s are over.
    bool ready() const { return ready_; }
    // The cover swallows taps again for 0.5 s, as when the menu opened (after the options close).
    void DelayBlockScreen();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    enum class Target { Shop, Friends, Garage, Options, Battle };
    Routine Opening();
    Routine BlockScreen();
    Routine Transition(Target target);
    void Go(Target target);
    void PlayMusic();
    void AllowRotation();
    void RemoveMenu();
    bool busy_ = false;  // a transition is under way
    bool ready_ = false;
};
