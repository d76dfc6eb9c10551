/*
 * Runs a one-second countdown as a coroutine and shows it on a panel. StartTimer replaces any
 * running countdown, and Countdown keeps its state in currentTimer_, so a value set from outside
 * while it waits changes how long it goes on.
 */
#include "MatchStartTimerManager.h"

#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

namespace GamePlay {

void MatchStartTimerManager::Awake() {
    Offer(*this, *this);
    if (matchStartTimerManager) matchStartTimerManager->SetActive(false);
}

void MatchStartTimerManager::SetCurrentTimer(float value) {
    currentTimer_ = value;
    if (timerText) timerText->text = fmt::format("{}", value);
}

void MatchStartTimerManager::StartTimer(std::function<void()> callback, float seconds,
                                        const std::string& info) {
    // Without this, two coroutines would both lower currentTimer_, and the replaced countdown's
    // callback could still run.
    StopCoroutine(countdown_);
    if (infoText) infoText->text = info;
    countdown_ = StartCoroutine(Countdown(std::move(callback), seconds));
}

Routine MatchStartTimerManager::Countdown(std::function<void()> callback, float seconds) {
    SetCurrentTimer(seconds);
    if (timerText) timerText->gameObject()->SetActive(true);
    if (matchStartTimerManager) matchStartTimerManager->SetActive(true);
    // Starting from 3 this shows 3, 2 and 1 and ends after three waits; 2.5 also takes three,
    // leaving -0.5. Zero or less skips the loop, so the callback runs without a wait.
    while (currentTimer_ > 0) {
        SetCurrentTimer(currentTimer_);
        if (timerAnimation) timerAnimation->SetTrigger(kTimerAnimation);
        co_await WaitForSeconds{1};
        currentTimer_ -= 1;
    }
    if (matchStartTimerManager) matchStartTimerManager->SetActive(false);
    if (callback) callback();
}

void MatchStartTimerManager::StopTimer() {
    if (matchStartTimerManager) matchStartTimerManager->SetActive(false);
}

}  // namespace GamePlay
