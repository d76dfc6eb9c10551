#pragma once
// The loading picture shown while scenes change, on a canvas of its own above every screen. Its progress
// bar moves by 0.02 a frame for 50 frames from its start value. One at a time: while one is shown, a new
// one gives way. The lobby's first screens remove it (the registration screen, the top panel); in the
// battle scenes it removes itself once the battle scene is the active one and its bar is full.
#include "platform/core/Routine.h"
#include "platform/core/Singleton.h"

#include <string_view>

class GameObject;
class Slider;

class SplashScreenController : public Singleton<SplashScreenController> {
public:
    static constexpr int kProgressFrames = 50;
    static constexpr float kProgressStep = 0.02f;
    static constexpr float kStartValue = 0;
    static constexpr int kSortingOrder = 200;  // above the screens, the top panel and the modal layer
    static constexpr std::string_view kTitle = "BRASMORIA";
    static constexpr std::string_view kLoadingText = "ЗАГРУЗКА...";

    Slider* progressBar = nullptr;

    // The splash tree under `root` (its template).
    static SplashScreenController* Build(GameObject& root);

    // The bar's 50 steps are done.
    bool filled() const { return steps_ == kProgressFrames; }

protected:
    void Start() override;
    void Update() override;

private:
    Routine Progress();
    int steps_ = 0;
};
