/*
 * Runs a wreck from activation to removal on a single countdown, which OnEnable refills and Update
 * spends on waiting, sinking and switching the object off.
 */
#include "DeadRobotController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"

namespace GamePlay {

void DeadRobotController::Create(GameObject& wreck, const RobotTemplateValues&, const RobotParts&) {
    if (!wreck.GetComponent<Animator>()) wreck.AddComponent<Animator>();
    wreck.AddComponent<DeadRobotController>();
}

void DeadRobotController::Awake() { particles = gameObject()->GetComponentsInChildren<ParticleSystem>(true); }

void DeadRobotController::OnEnable() { timer = startTimer; }

void DeadRobotController::Update() {
    timer -= Time::deltaTime();
    // With 14 s on the timer, sinking begins once less than 12 s are left, so the wreck goes down
    // about 12 units before it disappears.
    if (startTimer - timer > kSinkDelay)
        transform()->Translate(Vector3(0, -kSinkSpeed * Time::deltaTime(), 0), Space::World);
    // Deactivating stops the effects with it.
    if (timer <= 0) gameObject()->SetActive(false);
}

}  // namespace GamePlay
