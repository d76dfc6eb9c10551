/*
 * Keeps the registered actions in one table for the whole program and counts registrations, so a
 * reader can compare versions instead of contents.
 */
#include "InputBindings.h"

#include <algorithm>

namespace {

struct Table {
    std::vector<InputAction> actions;
    uint64_t version = 0;
};

// Built on first use, so a registration made during static initialisation finds it ready.
Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

void InputBindings::Register(InputAction action) {
    Table& t = TheTable();
    auto it = std::find_if(t.actions.begin(), t.actions.end(),
                           [&](const InputAction& a) { return a.name == action.name; });
    if (it != t.actions.end())
        *it = std::move(action);
    else
        t.actions.push_back(std::move(action));
    ++t.version;
}

const std::vector<InputAction>& InputBindings::Actions() { return TheTable().actions; }

uint64_t InputBindings::version() { return TheTable().version; }
