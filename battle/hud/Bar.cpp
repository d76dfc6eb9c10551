/*
 * Keeps one bar on one robot: Initial binds it at a spawn, and LateUpdate then refreshes the fill
 * and position each frame until the robot dies or is destroyed. The bar object is only deactivated
 * at that point, so a later Initial can bind it again.
 */
#include "Bar.h"

#include "battle/match/EventManager.h"

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace GamePlay {

// At distance 50 this is 250 - 100 = 150; from distance 85 on the floor of 80 holds.
float Bar::Height(float distance) { return std::max(kMinHeight, kNearHeight - kHeightPerUnit * distance); }

IBarController* Bar::Initial(IHUDInfo* info, const std::string& name, bool isOpponent) {
    robotInfo_ = info;
    // Null if the info is not a component, in which case LateUpdate hides the bar.
    robotAlive_ = dynamic_cast<Component*>(info);
    playerId_ = info ? info->GetHUDInfo().playerId : -1;
    rect_ = GetComponent<RectTransform>();
    canvas_ = rect_ ? rect_->canvas() : nullptr;
    if (nameText) nameText->text = name;
    if (currentHpImage) currentHpImage->color = isOpponent ? kOpponentColor : kFriendColor;
    if (hpBar) hpBar->SetActive(false);
    // A robot that died while healing never said that the healing ended.
    if (healingImage) healingImage->SetActive(false);
    gameObject()->SetActive(true);
    // Initial runs again at each respawn; the flag keeps the bar from listening twice.
    if (!subscribed_) {
        EventManager::StartListening(EventManagerDataBase::i_b_SpiritMode, this, &Bar::OnSpiritMode);
        subscribed_ = true;
    }
    return this;
}

void Bar::OnDestroy() {
    if (subscribed_)
        EventManager::StopListening(EventManagerDataBase::i_b_SpiritMode, this, &Bar::OnSpiritMode);
    subscribed_ = false;
    // The robot may have been given another bar since, so the pointer is cleared only if it is
    // still this one.
    if (auto* robot = dynamic_cast<RobotBehaviour*>(robotAlive_.get()); robot && robot->BarController == this)
        robot->BarController = nullptr;
}

void Bar::OnSpiritMode(int playerId, bool on) {
    if (playerId == playerId_ && !on && hpBar) hpBar->SetActive(true);
}

void Bar::Healing(bool value) {
    if (healingImage) healingImage->SetActive(value);
}

void Bar::LateUpdate() {
    if (!robotInfo_) return;
    // The reference is tested first because robotInfo_ is a raw pointer that dangles once the
    // robot is destroyed.
    if (!robotAlive_ || !robotInfo_->IsAlive()) {
        gameObject()->SetActive(false);
        return;
    }
    const HUDInfo info = robotInfo_->GetHUDInfo();
    // 50 of 200 points fill 0.25; a maximum of 0 shows an empty bar instead of dividing by it.
    if (currentHpImage)
        currentHpImage->fillAmount = info.maxHp > 0 ? Mathf::Clamp01(info.currentHp / info.maxHp) : 0;

    Camera* camera = Camera::main();
    if (!camera || !rect_ || !canvas_) return;
    const Vector3 viewport = camera->WorldToViewportPoint(info.position);
    // A point behind the camera projects mirrored onto the screen; such a robot is not in view.
    const bool inFront = viewport.z > 0;
    if (view && view->activeSelf() != inFront) view->SetActive(inFront);
    if (!inFront) return;
    offset.y = Height(Vector3::Distance(camera->transform()->position(), info.position));
    const Vector2 size = canvas_->size();
    // Viewport coordinates run from 0 to 1, the anchor is the centre: 0.75 on a canvas 1000 wide
    // gives 250.
    rect_->anchoredPosition = {(viewport.x - 0.5f) * size.x + offset.x,
                               (viewport.y - 0.5f) * size.y + offset.y};
}

}  // namespace GamePlay
