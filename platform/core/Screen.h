#pragma once
// The size of the picture the game is drawn into, in pixels. The window sets it when it opens and
// when it is resized; headless runs keep the landscape default so that screen-based layouts and
// controls behave as on a phone held sideways.
class Engine;

class Screen {
public:
    explicit Screen(Engine&) {}

    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    static int width();
    static int height();
    // Ignores sizes below 1 pixel.
    static void SetSize(int width, int height);

private:
    static Screen& Current();
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
};
