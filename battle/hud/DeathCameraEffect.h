#pragma once
// The death shake of the battle camera: when a robot is killed ("AddScore") the camera shakes, harder
// the nearer the wreck. The animation controller's float "Distance" = 1 - (distance from this object to
// the killed robot) / maxDistance and its trigger "DeathEffect" drive the shake; the shake itself is
// played here: a decaying jitter of this object's position, added after the frame's camera movement
// (LateUpdate) and taken off again after the frame is drawn, so the follow camera never sees it.
//
// Goes on the camera object (the battle's view adds it to "Main Camera"); an Animator is added to the
// object when it has none.
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/math/Vector.h"

class Animator;

namespace GamePlay {

class DeathCameraEffect : public Component {
public:
    static constexpr const char* kDistanceParameter = "Distance";
    static constexpr const char* kDeathTrigger = "DeathEffect";
    static constexpr float kShakeDuration = 0.5f;   // seconds
    static constexpr float kShakeAmplitude = 1.5f;  // world units at distance 0

    float maxDistance = 500;  // world units
    Animator* animator = nullptr;

    void OnAddScore(int attackerId, int killedId);
    // The offset the shake adds to this frame's picture (zero when not shaking).
    Vector3 shakeOffset() const { return applied_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Routine RemoveAfterFrame();
    void Remove();
    float shakeLeft_ = 0;  // seconds
    float strength_ = 0;   // 0..1, the "Distance" of the shake playing
    Vector3 applied_;
    bool subscribed_ = false;
};

}  // namespace GamePlay
