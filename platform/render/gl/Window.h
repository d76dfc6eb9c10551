#pragma once
// The SDL2 window with an OpenGL 3.3 core context. It keeps `Screen` at its drawable size (on open
// and on every resize), toggles fullscreen on F11 and notes a close request. Open it while an engine
// is current.
#include <SDL_rect.h>

#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string title = "Brasmoria";
    bool vsync = true;
};

class Window {
public:
    // Null, with one log line, when there is no display or no OpenGL 3.3 core context.
    static std::unique_ptr<Window> Open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Resize and size-change events, F11 (fullscreen on/off), the window's close and SDL_QUIT.
    void HandleEvent(const SDL_Event& event);
    void ToggleFullscreen();
    bool fullscreen() const { return fullscreen_; }
    bool quitRequested() const { return quitRequested_; }

    SDL_Window* sdl() const { return window_; }
    void* glContext() const { return context_; }
    // The size of the picture in pixels (differs from the window size on high-density displays).
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }

    void SwapBuffers();
    // Reads the drawable size again, from the X server where SDL's may be stale, and sets Screen
    // to it; the renderer calls it every frame, so that a resize whose event went elsewhere, or one that
    // never came as an event, still reaches the layout.
    void RefreshSize();

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    SDL_Rect windowed_{};  // where the window was before full screen, in screen points
    bool fullscreen_ = false;
    bool unmanaged_ = false;  // an X11 window with no window manager (looked at on opening and each switch)
    bool quitRequested_ = false;
};
