/*
 * Shows and refreshes the battle's counters and clock; two events control visibility, while direct
 * calls supply the numbers. Awake hides everything before it subscribes, OnCreateGame then reveals
 * one group, and the clock waits for a positive time. The widget pointers may be null, and a
 * missing one is skipped.
 */
#include "MatchScoreInterface.h"

#include "TimeConversion.h"
#include "battle/match/EventManager.h"

#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/ui/Text.h"

#include <string>

namespace GamePlay {

namespace {
void SetShown(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
GameObject* ObjectOf(Text* text) { return text ? text->gameObject() : nullptr; }
}  // namespace

void MatchScoreInterface::Awake() {
    SetShown(onlineScore, false);
    SetShown(offlineScore, false);
    SetShown(ObjectOf(timerText), false);
    EventManager::StartListening(EventManagerDataBase::b_CreateGame, this,
                                 &MatchScoreInterface::OnCreateGame);
    EventManager::StartListening(EventManagerDataBase::EndGame, this, &MatchScoreInterface::OnEndGame);
}

// Mirrors the subscriptions in Awake, so a listener added there needs its counterpart here.
void MatchScoreInterface::OnDestroy() {
    EventManager::StopListening(EventManagerDataBase::b_CreateGame, this, &MatchScoreInterface::OnCreateGame);
    EventManager::StopListening(EventManagerDataBase::EndGame, this, &MatchScoreInterface::OnEndGame);
}

void MatchScoreInterface::OnCreateGame(bool online) {
    isOnline = online;
    SetShown(online ? onlineScore : offlineScore, true);
}

void MatchScoreInterface::OnEndGame(bool finished) {
    if (finished) SetShown(ObjectOf(timerText), false);
}

void MatchScoreInterface::UpdateScore(int ourScore) {
    // Unlike the online overload, this one animates on each call, even when the number is
    // unchanged.
    if (offlineOurScoreText) offlineOurScoreText->text = std::to_string(ourScore);
    if (offlineOurScoreAnimator) offlineOurScoreAnimator->SetTrigger(kUpdateScoreTrigger);
}

void MatchScoreInterface::UpdateScore(int ourScore, int theirScore) {
    const std::string ours = std::to_string(ourScore);
    const std::string theirs = std::to_string(theirScore);
    // Compared with the text still on screen, so both checks must precede the writes below. Going
    // from 2:1 to 3:1 animates our counter only.
    if (onlineOurScoreText && onlineOurScoreText->text != ours && onlineOurScoreAnimator)
        onlineOurScoreAnimator->SetTrigger(kUpdateScoreTrigger);
    if (onlineTheirScoreText && onlineTheirScoreText->text != theirs && onlineTheirScoreAnimator)
        onlineTheirScoreAnimator->SetTrigger(kUpdateScoreTrigger);
    if (onlineOurScoreText) onlineOurScoreText->text = ours;
    if (onlineTheirScoreText) onlineTheirScoreText->text = theirs;
}

void MatchScoreInterface::UpdateTimer(float timer) {
    // A time of 0 or less is still written but does not hide the clock; OnEndGame does that.
    if (timer > 0) SetShown(ObjectOf(timerText), true);
    if (timerText) timerText->text = TimeConversion::Conversion(timer);
}

}  // namespace GamePlay
