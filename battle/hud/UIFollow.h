#pragma once
// The local robot's crosshair on the HUD's bar layer: every fixed step it reads where the robot aims and
// in which colour (PlayerAim) and sits on that point's screen position. The root carries the UIFollow and
// a RectTransform anchored at the canvas centre; `aimImage` is below it, shown while the aim point is in
// front of the camera.
#include "platform/core/Component.h"
#include "platform/core/Object.h"

class Canvas;
class Image;
class RectTransform;

namespace GamePlay {

class PlayerAim;

class UIFollow : public Component {
public:
    Ref<PlayerAim> aim;
    Image* aimImage = nullptr;

protected:
    void Awake() override;
    void FixedUpdate() override;

private:
    RectTransform* rect_ = nullptr;
    Canvas* canvas_ = nullptr;
};

}  // namespace GamePlay
