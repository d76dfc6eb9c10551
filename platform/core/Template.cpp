/*
 * Stores templates by path in one process-wide list, searched from the front, which keeps
 * registration order for List. Pointers from Load lead into that list, so a Register that adds a
 * path, or Clear, can invalidate them.
 */
#include "Template.h"

#include <vector>

namespace {
std::vector<std::pair<std::string, Template>>& registry() {
    static std::vector<std::pair<std::string, Template>> r;
    return r;
}
}  // namespace

void Resources::Register(std::string path, Template t) {
    for (auto& [p, existing] : registry()) {
        if (p == path) {
            existing = std::move(t);
            return;
        }
    }
    registry().emplace_back(std::move(path), std::move(t));
}

const Template* Resources::Load(std::string_view path) {
    for (auto& [p, t] : registry())
        if (p == path) return &t;
    return nullptr;
}

std::vector<std::string> Resources::List(std::string_view folder) {
    std::vector<std::string> out;
    // A plain prefix test: "Rob" also matches "Robots/UNIT_0", so pass the closing slash to mean
    // one folder.
    for (auto& [p, t] : registry())
        if (p.starts_with(folder)) out.push_back(p);
    return out;
}

void Resources::Clear() { registry().clear(); }
