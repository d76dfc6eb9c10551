#pragma once
// Which waypoint of a route a robot heads for, and which one next once it is there. A bot goes round
// its own waypoints in turn; the autopilot goes from a random waypoint of the battlefield to a random
// other one.
#include "platform/core/Transform.h"

#include <vector>

namespace BotAi {

class Patrol {
public:
    enum class Order {
        InTurn,    // starts at the first waypoint and moves on to the next, round again
        AtRandom,  // starts at a random waypoint and moves on to a random other one
    };

    explicit Patrol(Order order) : order_(order) {}

    // The waypoint of `route` to head for (null for an empty route). One is chosen when none is, or
    // when the route no longer holds it; once `reached(position of the waypoint)` says yes, the robot
    // moves on to the next.
    template <class Reached>
    Transform* Goal(const std::vector<Transform*>& route, Reached&& reached) {
        const int count = static_cast<int>(route.size());
        if (count == 0) return nullptr;
        if (index_ < 0 || index_ >= count) index_ = First(count);
        if (reached(route[static_cast<size_t>(index_)]->position())) index_ = Next(count);
        return route[static_cast<size_t>(index_)];
    }

    // The next Goal chooses afresh.
    void Restart() { index_ = -1; }
    int index() const { return index_; }  // -1 while none is chosen

private:
    int First(int count) const;
    int Next(int count) const;

    Order order_;
    int index_ = -1;
};

}  // namespace BotAi
