#pragma once
// An animation controller as data: the named float parameters and the triggers that game code sets, and
// the animation set they drive. The renderer plays the set later; until then the values are what code
// and tests read. A controller without an animation set takes parameters and triggers but plays nothing.
#include "platform/core/Component.h"

#include <map>
#include <string>
#include <string_view>

class Animator : public Component {
public:
    // Name of the animation set; empty: the object has none.
    std::string controller;

    bool hasAnimationSet() const { return !controller.empty(); }

    // 0 for a parameter never set.
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);

    // A trigger stays set until the animation set consumes it or ResetTrigger clears it.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // Times the trigger was set, so that a caller can tell that it fired again.
    int TriggerCount(std::string_view name) const;

private:
    struct Trigger {
        bool set = false;
        int count = 0;
    };
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Trigger, std::less<>> triggers_;
};
