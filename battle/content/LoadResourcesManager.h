#pragma once
// The robot model templates by type id ("UNIT_0", "BOT_1", "Dead_2"), taken from the resource folder
// "Robots/" when the manager is created. The battle makes robots and wrecks from them.
#include "platform/core/Component.h"
#include "platform/core/Template.h"

#include <map>
#include <string>
#include <string_view>

namespace GamePlay {

class LoadResourcesManager : public Component {
public:
    std::string robotPath = "Robots/";

    // Shared by all instances; keyed by each template's own name.
    static inline std::map<std::string, Template, std::less<>> allRobotsResources;

    // The template of a robot type id; null, with one error line, when there is none.
    static const Template* GetRobotPref(std::string_view robotId);

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace GamePlay
