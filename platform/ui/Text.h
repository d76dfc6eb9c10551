#pragma once
// A text element of the retained UI: what it says, in which colour, size and alignment inside its rect.
// Screens write it; tests and the UI painter read it. Whether it shows is its object's activity.
#include "Graphic.h"

#include <string>

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    std::string text;        // UTF-8
    float fontSize = 24.0f;  // canvas units: the line height
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    bool wrap = false;    // break lines at the rect's width
    bool shadow = false;  // a dark drop shadow, for text over the battlefield
};
