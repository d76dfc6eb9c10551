#pragma once
// The strip above every lobby screen: the player's name, experience ("rating"), the three currency
// counters, which count to a new value, and the connection indicator. It lives while the lobby scene
// runs; the battle scene destroys it and the main-menu scene makes it again.
#include "platform/core/Routine.h"
#include "platform/core/SceneSingleton.h"

#include <map>
#include <string>
#include <string_view>

class Animator;
class Button;
class GameObject;
class Image;
class Text;

class TopPanelController : public SceneSingleton<TopPanelController> {
public:
    // Said by the rating button until the rating screen exists.
    static constexpr std::string_view kRaitingNotReady =
        "РЕЙТИНГ ИГРОКОВ ПОКА НЕДОСТУПЕН: ОН ПОЯВИТСЯ В СЛЕДУЮЩЕЙ ВЕРСИИ ИГРЫ";

    Animator* panelAnimation = nullptr;
    Button* nickNameBtn = nullptr;
    Text* nickNameText = nullptr;
    Animator* raitingAnimation = nullptr;
    Text* raitingText = nullptr;
    Button* raitingBtn = nullptr;
    Text* valuta1Text = nullptr;
    Text* valuta2Text = nullptr;
    Text* valuta3Text = nullptr;
    Button* valuta1Btn = nullptr;
    Button* valuta2Btn = nullptr;
    Button* valuta3Btn = nullptr;
    GameObject* countersConteiner = nullptr;
    GameObject* raitingConteiner = nullptr;
    Text* raitongCounter = nullptr;
    GameObject* tokenConteiner = nullptr;
    Text* tokenCounter = nullptr;
    Image* connectStatus = nullptr;
    int animationCount = 30;
    float animationSpeed = 0.01f;

    // The panel's tree under `root` (its template), marked "TopPanel".
    static TopPanelController* Build(GameObject& root);

    // Counters from the stored profile ("playerInfo").
    void SetValuta();
    void RaitingRise();
    void RaitingRemove();
    void OpenFriends();
    void SetConnectStatus(bool status);
    void Connect();
    void Disconnect();
    // Acts on the connection outcome, or waits for it and runs again when it comes.
    void StartMainMenuAction();
    // Counts `text` from the number it shows to `newCount`: at most `animationCount` steps, one every
    // `animationSpeed` seconds. A newer count of the same text replaces a running one.
    void ValutaAnimation(Text* text, int newCount);
    void OpenRaiting();

protected:
    void Start() override;
    void OnDestroyInstance() override;

private:
    Routine Count(Text* text, int from, int to);
    void SetActiveRobot();
    void FollowConnectStatus();
    void OpenCurrencyDescription(std::string_view description);
    std::map<Text*, Coroutine> counting_;
};
