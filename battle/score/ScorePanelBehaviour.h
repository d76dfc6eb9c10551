#pragma once
// The base of the two result panels opened at the end of a match. The component sits on an always-active
// carrier; `panel` is the part that is shown. Ranking: most kills first, fewer deaths first among equal
// kills, a coin flip among complete ties (the main loop's Random, so a seeded battle ranks the same way).
//
// Boost count-up: with plasma the shown gears climb by one per frame, starting 2 s after the panel opens
// (the badge shows after 1 s), until they are twice the earned figure.
#include "Score.h"

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <vector>

class GameObject;
class Text;

namespace GamePlay {

enum class ScoreId : int32_t { Defeat = 0, Win = 1, Draw = 2 };

class ScorePanelBehaviour : public Component {
public:
    Score* score = nullptr;
    GameObject* panel = nullptr;  // shown by ShowScore; hidden when the panel is built
    Text* gears = nullptr;
    GameObject* boost = nullptr;  // the badge shown when plasma doubles the gears
    GamePlayManager* gamePlayManager = nullptr;
    bool haveBoost = false;

    // Ranks, fills and shows the panel (the HUD calls it at the end of the match).
    virtual void ShowScore() = 0;

    bool IsShown() const;
    // Gears the match earned (0 before ShowScore); the shown figure ends at twice this with plasma.
    int EarnedGears() const { return earnedGears_; }
    // The figure the gears text shows now.
    int ShownGears() const { return shownGears_; }
    // The figure the gears text ends on once the count-up is over.
    int FinalGears() const { return haveBoost ? 2 * earnedGears_ : earnedGears_; }

    // Ranks `playersId` in place and returns their records in that order, names from the match controller.
    std::vector<PlayerScore> SortPlayers(std::vector<int>& playersId);

protected:
    // Writes the gears, shows the panel and, with plasma, starts the count-up.
    void ShowPanel(int earnedGears);
    void SetShownGears(int value);

private:
    Routine BoostCountUp();
    int earnedGears_ = 0;
    int shownGears_ = 0;
};

}  // namespace GamePlay
