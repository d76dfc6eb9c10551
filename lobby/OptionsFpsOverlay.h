#pragma once
// The developer's frame-rate overlay: frames per second of real time, counted over half a second, in a
// corner above every screen. Kept across scene changes while developer mode is on.
#include "platform/core/Singleton.h"

class GameObject;
class Text;

class OptionsFpsOverlay : public Singleton<OptionsFpsOverlay> {
public:
    static constexpr int kSortingOrder = 250;
    static constexpr float kWindowSeconds = 0.5f;

    Text* label = nullptr;

    static OptionsFpsOverlay* Build(GameObject& root);

protected:
    void Update() override;

private:
    int frames_ = 0;
    float elapsed_ = 0;
};
