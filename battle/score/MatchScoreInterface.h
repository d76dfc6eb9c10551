#pragma once
// The running score and the match clock on the battle screen: an online group (our and their team's
// counters) and an offline group (our counter). Created with both groups and the clock hidden; "CreateGame"
// shows the group of the battle's kind, "EndGame" with true hides the clock. Every counter change fires
// the counter's animation trigger "UpdateScore".
#include "platform/core/Component.h"

class Animator;
class GameObject;
class Text;

namespace GamePlay {

class MatchScoreInterface : public Component {
public:
    static constexpr const char* kUpdateScoreTrigger = "UpdateScore";

    Text* timerText = nullptr;
    GameObject* onlineScore = nullptr;
    Text* onlineOurScoreText = nullptr;
    Animator* onlineOurScoreAnimator = nullptr;
    Text* onlineTheirScoreText = nullptr;
    Animator* onlineTheirScoreAnimator = nullptr;
    GameObject* offlineScore = nullptr;
    Text* offlineOurScoreText = nullptr;
    Animator* offlineOurScoreAnimator = nullptr;
    bool isOnline = false;

    void UpdateScore(int ourScore);
    void UpdateScore(int ourScore, int theirScore);
    // `timer`: seconds left; the clock shows once it is above 0.
    void UpdateTimer(float timer);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnCreateGame(bool online);
    void OnEndGame(bool finished);
};

}  // namespace GamePlay
