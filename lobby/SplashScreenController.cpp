/*
 * Builds the loading picture and moves its bar by counting frames; the bar does not measure any
 * loading work. Start launches the Progress coroutine, which raises the step count, and Update
 * polls that count through filled(). Once it is full, Update destroys the object as soon as one of
 * the two battle scenes is active; in other scenes the picture stays until something else removes
 * it.
 */
#include "SplashScreenController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiBuild.h"
#include "profile/GP.h"

#include <string>

using namespace UiBuild;

namespace {

constexpr Color kBackground{0.05f, 0.06f, 0.09f, 1};
constexpr Color kTrack{0.16f, 0.18f, 0.23f, 1};
constexpr Color kFill{0.95f, 0.62f, 0.16f, 1};
constexpr Color kTextColor{0.85f, 0.88f, 0.93f, 1};

}  // namespace

SplashScreenController* SplashScreenController::Build(GameObject& root) {
    root.SetName("SplashScreen");
    Canvas* canvas = root.AddComponent<Canvas>();
    canvas->sortingOrder = kSortingOrder;
    RectOf(&root)->Stretch();
    auto* splash = root.AddComponent<SplashScreenController>();
    // The picture takes the pointers: nothing under a loading screen can be pressed.
    GameObject* picture = Fill("Picture", &root.transform());
    AddImage(picture, "", kBackground, true);
    Transform* p = &picture->transform();
    TextLook title;
    title.fontSize = 96;
    title.bold = true;
    title.color = kFill;
    AddText(Node("Title", p, {0.5f, 0.5f}, {0, 90}, {900, 130}), std::string(kTitle), title);
    TextLook loading;
    loading.fontSize = 30;
    loading.color = kTextColor;
    AddText(Node("LoadingText", p, {0.5f, 0.5f}, {0, -60}, {600, 44}), std::string(kLoadingText), loading);

    GameObject* bar = Node("ProgressBar", p, {0.5f, 0.5f}, {0, -120}, {720, 22});
    AddImage(bar, "rounded", kTrack);
    GameObject* fill = Fill("Fill", &bar->transform());
    AddImage(fill, "rounded", kFill);
    auto* slider = bar->AddComponent<Slider>();
    // The bar only displays progress, so the player must not be able to drag it.
    slider->interactable = false;
    slider->fillRect = RectOf(fill);
    slider->SetValueWithoutNotify(kStartValue);
    splash->progressBar = slider;
    return splash;
}

void SplashScreenController::Start() { StartCoroutine(Progress()); }

Routine SplashScreenController::Progress() {
    while (steps_ < kProgressFrames) {
        // The step is counted even without a slider, so filled() comes true and the picture can
        // still go away.
        if (progressBar) progressBar->SetValue(progressBar->value() + kProgressStep);
        ++steps_;
        co_await NextFrame{};
    }
}

void SplashScreenController::Update() {
    // A battle scene that becomes active early does not cut the bar short: nothing is removed
    // before step 50.
    if (!filled()) return;
    const Scene* active = SceneManager::GetActiveScene();
    if (active && (active->name() == GP::nameGame || active->name() == GP::nameTutorGame))
        Object::Destroy(gameObject());
}
