/*
 * Keeps a running count of frames and a sum of their real time, and rewrites the label whenever
 * the sum reaches the window.
 */
#include "OptionsFpsOverlay.h"

#include "SceneController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"

#include <cmath>
#include <string>

using namespace UiBuild;

OptionsFpsOverlay* OptionsFpsOverlay::Build(GameObject& root) {
    root.SetName("FpsOverlay");
    root.SetTag(std::string(TagNameKeeper::developer));
    Canvas* canvas = root.AddComponent<Canvas>();
    canvas->sortingOrder = kSortingOrder;
    auto* overlay = root.AddComponent<OptionsFpsOverlay>();
    TextLook look;
    look.fontSize = 22;
    look.alignment = TextAnchor::UpperRight;
    look.color = Color{0.4f, 1, 0.4f, 1};
    look.shadow = true;
    overlay->label = AddText(Pinned("Fps", &root.transform(), {1, 1}, {-12, -12}, {220, 30}), "FPS", look);
    return overlay;
}

void OptionsFpsOverlay::Update() {
    ++frames_;
    elapsed_ += Time::unscaledDeltaTime();
    if (elapsed_ < kWindowSeconds) return;
    // The sum overshoots the window by part of a frame, so the division uses the sum itself: 31
    // frames in 0.52 s give 59.6, shown as 60, where dividing by 0.5 would show 62.
    if (label) label->text = "FPS " + std::to_string(static_cast<int>(std::lround(frames_ / elapsed_)));
    frames_ = 0;
    elapsed_ = 0;
}
