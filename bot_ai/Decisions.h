#pragma once
// The decision kinds of the bots' state graph. Parameters are the asset's and shared by every state
// and bot that asks it.
#include "StateMachine.h"

namespace BotAi {

// Picks a random entry of the bot's visible list; yes when it is a robot of another team the gun
// muzzle has a clear ray to. Then it becomes the chase target and the robot aims at it.
struct LookDecision : Decision {
    float radius = 0;  // length of a debug ray only
    bool Decide(StateController& controller) override;
};

// A target is picked and a ray from the muzzle toward it first hits a robot of another team.
struct BattelDecision : Decision {
    int hiToEsc = 0;  // not used
    bool Decide(StateController& controller) override;
};

// No target is picked, or it is farther than `enemyDistance`.
struct DismissDecision : Decision {
    float enemyDistance = 3;
    bool Decide(StateController& controller) override;
};

// No target is picked.
struct MissTargetDecision : Decision {
    bool Decide(StateController& controller) override;
};

// A target is picked and it is at most `stopDistance` away.
struct SoCloseDecision : Decision {
    float stopDistance = 3;
    bool Decide(StateController& controller) override;
};

// The bot is at most `stopDistance` from `lastPosPlayer`.
struct WaitScanDecision : Decision {
    float stopDistance = 1;
    bool Decide(StateController& controller) override;
};

// The bot is less than `stopDistance` from `escPos`.
struct ResumeChaneDecision : Decision {
    float stopDistance = 3;
    bool Decide(StateController& controller) override;
};

// `countCircle` has reached `maxCount`; logs "Explorer" and the bot's name each time it is asked.
struct ExplorerDecision : Decision {
    int maxCount = 10;
    bool Decide(StateController& controller) override;
};

// The bot has spent `countdown` seconds in its current state. The count is the bot's own (reset on
// every change of state), not the asset's: a shared count would run out once for every bot together.
struct TimeWaitDicision : Decision {
    float countdown = 10;
    bool Decide(StateController& controller) override;
};

}  // namespace BotAi
