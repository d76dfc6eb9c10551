#pragma once
// What the match asks of the battle's countdown display: the match controller counts the preparation
// down on it, the respawn ability the wait after the local robot's death. The HUD's countdown display
// implements it and offers itself when it wakes; a battle without one has none (Current() is null).
#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <functional>
#include <string>

namespace GamePlay {

class IMatchCountdown {
public:
    // The countdown of the loaded battle, or null.
    static IMatchCountdown* Current() { return owner_ ? current_ : nullptr; }

    // Stops a running countdown, shows `info`, then counts `seconds` down once a second; at 0 hides the
    // display and runs `callback`, if one is given.
    virtual void StartTimer(std::function<void()> callback, float seconds, const std::string& info) = 0;
    // Hides the display.
    virtual void StopTimer() = 0;
    // Seconds left on the display's count; setting it moves a running countdown (a client joining late takes
    // the host's count).
    virtual float RemainingTime() const = 0;
    virtual void SetRemainingTime(float seconds) = 0;

protected:
    ~IMatchCountdown() = default;
    // Makes `countdown`, carried by `owner`, the current one for as long as `owner` lives.
    static void Offer(Component& owner, IMatchCountdown& countdown) {
        owner_ = &owner;
        current_ = &countdown;
    }

private:
    static inline Ref<Component> owner_;
    static inline IMatchCountdown* current_ = nullptr;
};

}  // namespace GamePlay
