/*
 * Holds the looks in one map built on first use; its nodes stay put, so a pointer from Find
 * survives later registrations.
 */
#include "EffectLooks.h"

#include <map>

namespace {

std::map<std::string, EffectLook, std::less<>>& Looks() {
    static std::map<std::string, EffectLook, std::less<>> looks;
    return looks;
}

}  // namespace

void EffectLooks::Register(std::string kind, const EffectLook& look) { Looks()[std::move(kind)] = look; }

const EffectLook* EffectLooks::Find(std::string_view kind) {
    auto it = Looks().find(kind);
    return it == Looks().end() ? nullptr : &it->second;
}
