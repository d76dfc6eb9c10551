/*
 * Maps class names to factories in one shared table, where registering a name again replaces its
 * factory and std::less<> allows lookups by string_view without building a string.
 */
#include "RobotClasses.h"

#include <map>

namespace GamePlay {

namespace {
std::map<std::string, RobotClasses::Factory, std::less<>>& factories() {
    static std::map<std::string, RobotClasses::Factory, std::less<>> f;
    return f;
}
}  // namespace

void RobotClasses::Register(std::string className, Factory factory) {
    factories().insert_or_assign(std::move(className), std::move(factory));
}

void RobotClasses::Unregister(std::string_view className) {
    if (auto it = factories().find(className); it != factories().end()) factories().erase(it);
}

const RobotClasses::Factory* RobotClasses::Find(std::string_view className) {
    auto it = factories().find(className);
    // The pointer leads into the map: it survives changes to other names but not the removal of
    // this one.
    return it == factories().end() ? nullptr : &it->second;
}

}  // namespace GamePlay
