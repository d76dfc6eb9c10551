#pragma once
// A text element of the retained UI: what it says and in which colour. Screens write it; tests and the
// UI painter read it. Whether it shows is its object's activity.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

#include <string>

class Text : public Component {
public:
    std::string text;
    Color color = Color::white();
};
