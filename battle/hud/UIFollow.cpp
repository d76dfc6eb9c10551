/*
 * Projects the robot's aim point onto the canvas each fixed step and moves the crosshair there,
 * skipping the step while something it needs is absent.
 */
#include "UIFollow.h"

#include "battle/player/PlayerAim.h"

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace GamePlay {

void UIFollow::Awake() { rect_ = GetComponent<RectTransform>(); }

void UIFollow::FixedUpdate() {
    if (!aim || !aimImage || !rect_) return;
    if (!canvas_) canvas_ = rect_->canvas();
    Camera* camera = Camera::main();
    if (!camera || !canvas_) return;
    const AimInfo info = aim->GetAimInfo();
    aimImage->color = info.aimColor;
    const Vector3 viewport = camera->WorldToViewportPoint(info.aimPosition);
    const bool inFront = viewport.z > 0;
    // Switches the image's object and not this one, so the updates go on and can show it again.
    if (aimImage->gameObject()->activeSelf() != inFront) aimImage->gameObject()->SetActive(inFront);
    if (!inFront) return;
    const Vector2 size = canvas_->size();
    // Viewport coordinates run from 0 to 1 with 0.5 at the centre: on a 1280 x 720 canvas (0.75,
    // 0.5) becomes (320, 0).
    rect_->anchoredPosition = {(viewport.x - 0.5f) * size.x, (viewport.y - 0.5f) * size.y};
}

}  // namespace GamePlay
