#pragma once
// The options screen, opened on top of the main menu: the volume (stored under "volume"), the version,
// the store page, the tutorials' reset, the account's deletion and the developer switch, which from its
// 5th press on turns developer mode on at each odd press and off at each even one.
#include "backend/Rpc.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneSingleton.h"

#include <string_view>

class Animator;
class Button;
class GameObject;
class Slider;
class Text;

class OptionsController : public SceneSingleton<OptionsController> {
public:
    static constexpr std::string_view kVersionPrefix = "Ver.";
    static constexpr int kDeveloperPresses = 5;

    Button* closeBtn = nullptr;
    Slider* volumeSlider = nullptr;
    Button* gameCenterBtn = nullptr;
    Button* rateGameBtn = nullptr;
    Button* resetTutorBtn = nullptr;
    Button* deleteAccBtn = nullptr;
    Text* appVersion = nullptr;
    Button* developerBtn = nullptr;
    int32_t openCount = 0;
    Animator* changeScreenAnimationController = nullptr;

    // The screen's tree under `root` (its template).
    static OptionsController* Build(GameObject& root);

    void CloseOptionsModalWindow();
    void ChengeVolume();
    void RateGame();
    void ResetTutor();
    void OpenDeleteAccModalWindow();
    void RequestDeleteAcc();
    void CallbackDeleteAcc(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse<bool>& response);
    void OpenDeveloperOptions();
    void ActivateDeveloperOptions();
    void DiactivateDeveloperOptions();

protected:
    void Start() override;

private:
    Routine Closing();
    bool closing_ = false;
};
