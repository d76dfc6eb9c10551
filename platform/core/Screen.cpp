/*
 * Reads and changes the picture size held by the current engine's Screen service, which the static
 * methods share.
 */
#include "Screen.h"

#include "Engine.h"

Screen& Screen::Current() { return Engine::current().Service<Screen>(); }

int Screen::width() { return Current().width_; }

int Screen::height() { return Current().height_; }

void Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) return;
    Screen& s = Current();
    s.width_ = width;
    s.height_ = height;
}
