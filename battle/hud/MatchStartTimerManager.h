#pragma once
// The countdown display of the battle (the start countdown, the respawn countdown): a panel with an info
// text and a number that counts down once a second. The first instance stays; a later one destroys its
// own object. It starts hidden. The HUD's layout builds it on the info layer (HudLayout); the match sees it
// as its IMatchCountdown.
#include "battle/match/MatchCountdown.h"

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneSingleton.h"

#include <functional>
#include <string>

class Animator;
class GameObject;
class Text;

namespace GamePlay {

class MatchStartTimerManager : public SceneSingleton<MatchStartTimerManager>, public IMatchCountdown {
public:
    static constexpr const char* kTimerAnimation = "TimerAnim";

    GameObject* matchStartTimerManager = nullptr;  // the panel
    Text* infoText = nullptr;
    Text* timerText = nullptr;
    Animator* timerAnimation = nullptr;  // plays "TimerAnim" on every tick

    float currentTimer() const { return currentTimer_; }
    // Also writes the number.
    void SetCurrentTimer(float value);

    // Stops a running countdown, writes `info`, then counts `seconds` down once a second; at 0 hides the
    // panel and runs `callback`, if one is given.
    void StartTimer(std::function<void()> callback, float seconds, const std::string& info) override;
    // Hides the panel.
    void StopTimer() override;
    float RemainingTime() const override { return currentTimer_; }
    void SetRemainingTime(float seconds) override { SetCurrentTimer(seconds); }

protected:
    void Awake() override;

private:
    Routine Countdown(std::function<void()> callback, float seconds);
    float currentTimer_ = 0;
    Coroutine countdown_;
};

}  // namespace GamePlay
