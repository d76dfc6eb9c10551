#pragma once
// The robot model templates of the application's data ("Robots/"), by the template's own name, shared
// by every instance: filled when one is created, emptied when one is destroyed.
#include "platform/core/Component.h"

#include <map>
#include <string>
#include <string_view>

class Template;

class LoadResourcesManager : public Component {
public:
    static constexpr std::string_view robotPath = "Robots/";
    static inline std::map<std::string, const Template*, std::less<>> allRobotsResources;

    // The template of robot `robotId`; null, with one line, when there is none.
    static const Template* GetRobotPref(std::string_view robotId);

protected:
    void Awake() override;
    void OnDestroy() override;
};
