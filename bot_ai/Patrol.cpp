/*
 * Picks waypoint indexes for Goal, which calls both methods with a count above zero.
 */
#include "Patrol.h"

#include "platform/core/Random.h"

namespace BotAi {

int Patrol::First(int count) const { return order_ == Order::InTurn ? 0 : Random::Range(0, count); }

int Patrol::Next(int count) const {
    if (order_ == Order::InTurn) return (index_ + 1) % count;
    // The offset never reaches a full turn, so the same waypoint can't repeat: index 2 of 4 plus 3
    // gives 1.
    return count > 1 ? (index_ + Random::Range(1, count)) % count : 0;
}

}  // namespace BotAi
