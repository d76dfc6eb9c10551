/*
 * Turns a kill into a short camera shake. OnAddScore only sets the animator's parameters;
 * LateUpdate consumes the trigger and moves the camera, and RemoveAfterFrame undoes the move once
 * the frame is drawn. applied_ holds the offset currently in the position, so whatever takes it
 * out must go through Remove.
 */
#include "DeathCameraEffect.h"

#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/render/Animator.h"

#include <cmath>

namespace GamePlay {

namespace {
// Jitter frequencies, radians per second: unrelated so that the three axes never move in step. The
// shake is a function of time rather than of the battle's random numbers, which bots and ranking use.
constexpr float kJitterX = 71, kJitterY = 53, kJitterZ = 61;
}  // namespace

void DeathCameraEffect::Awake() {
    animator = GetComponent<Animator>();
    if (!animator) animator = gameObject()->AddComponent<Animator>();
    // A camera made outside a battle (a showcase) has no bus.
    if (FindObjectOfType<EventManager>()) {
        EventManager::StartListening(EventManagerDataBase::i_i_AddScore, this,
                                     &DeathCameraEffect::OnAddScore);
        subscribed_ = true;
    }
}

void DeathCameraEffect::OnEnable() { StartCoroutine(RemoveAfterFrame()); }

void DeathCameraEffect::OnDestroy() {
    if (subscribed_)
        EventManager::StopListening(EventManagerDataBase::i_i_AddScore, this, &DeathCameraEffect::OnAddScore);
    subscribed_ = false;
}

// Takes the offset out at once, so a camera disabled in mid-shake is not left displaced.
void DeathCameraEffect::OnDisable() {
    Remove();
    shakeLeft_ = 0;
}

void DeathCameraEffect::OnAddScore(int, int killedId) {
    GamePlayManager* match = GamePlayManager::Instance();
    Transform* killed = match ? match->GetRobotTransform(killedId) : nullptr;
    if (!killed || !animator) return;
    // Measured from the unshaken position, so a running shake does not affect the next one's
    // strength.
    const float distance = Vector3::Distance(transform()->position() - applied_, killed->position());
    // A wreck 125 units away gives 1 - 125 / 500 = 0.75. Beyond maxDistance the value is negative,
    // and LateUpdate clamps it to 0.
    animator->SetFloat(kDistanceParameter, 1 - distance / maxDistance);
    animator->SetTrigger(kDeathTrigger);
}

void DeathCameraEffect::LateUpdate() {
    if (animator && animator->IsTriggerSet(kDeathTrigger)) {
        animator->ResetTrigger(kDeathTrigger);
        strength_ = Mathf::Clamp01(animator->GetFloat(kDistanceParameter));
        shakeLeft_ = kShakeDuration;
    }
    if (shakeLeft_ <= 0) return;
    shakeLeft_ -= Time::deltaTime();
    // Fades linearly: strength 0.75 with 0.25 s left gives 1.5 x 0.75 x 0.5 = 0.5625 units. The
    // clamp makes the last step exactly 0.
    const float amplitude = kShakeAmplitude * strength_ * Mathf::Clamp01(shakeLeft_ / kShakeDuration);
    const float t = Time::time();
    // The old offset must go before the new one is added, or offsets would pile up and the camera
    // would drift.
    Remove();
    applied_ =
        Vector3(std::sin(t * kJitterX), std::sin(t * kJitterY + 1), std::sin(t * kJitterZ + 2)) * amplitude;
    transform()->SetPosition(transform()->position() + applied_);
}

Routine DeathCameraEffect::RemoveAfterFrame() {
    while (true) {
        co_await WaitForEndOfFrame{};
        Remove();
    }
}

void DeathCameraEffect::Remove() {
    if (applied_ == Vector3::zero()) return;
    transform()->SetPosition(transform()->position() - applied_);
    applied_ = Vector3::zero();
}

}  // namespace GamePlay
