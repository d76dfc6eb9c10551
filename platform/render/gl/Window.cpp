#include "Window.h"

#include "X11Window.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"

#include <SDL.h>

#include <string_view>

namespace {
constexpr int kGlMajor = 3, kGlMinor = 3;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Debug::LogError("Window: no display ({})", SDL_GetError());
        return nullptr;
    }
    // Without a display SDL falls back to drivers that show nothing; only take them when asked by name
    // (SDL_VIDEODRIVER), so that a missing display is reported rather than drawn into the void.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        Debug::LogError("Window: no display (only SDL's {} video driver is available)", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        Debug::LogError("Window: cannot open a {}x{} OpenGL window ({})", options.width, options.height,
                        SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        Debug::LogError("Window: no OpenGL {}.{} core context ({})", kGlMajor, kGlMinor, SDL_GetError());
        return nullptr;  // the destructor closes the window
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Adaptive vsync where the driver has it, plain vsync otherwise.
    if (options.vsync) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    w->fullscreen_ = options.fullscreen;
    // Where a window opened in full screen goes when it leaves it: its size, in the display's middle.
    SDL_Rect display{};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w->window_), &display);
    w->windowed_ = {display.x + (display.w - options.width) / 2, display.y + (display.h - options.height) / 2,
                    options.width, options.height};
    w->unmanaged_ = x11::Unmanaged(w->window_);
    w->RefreshSize();
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quitRequested_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != SDL_GetWindowID(window_)) break;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) RefreshSize();
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested_ = true;
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_F11 && !event.key.repeat) ToggleFullscreen();
            break;
        default:
            break;
    }
}

void Window::ToggleFullscreen() {
    const bool want = !fullscreen_;
    if (want) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Debug::LogWarning("Window: cannot switch fullscreen ({})", SDL_GetError());
        return;
    }
    // SDL leaves the switch to a window manager; without one (a bare X server) the window would keep
    // its size while SDL takes it for switched, so it is moved and sized here.
    SDL_Rect display{};
    unmanaged_ = x11::Unmanaged(window_);
    if (unmanaged_ && (!want || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0))
        x11::Place(window_, want ? display : windowed_);
    fullscreen_ = want;
    RefreshSize();
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

void Window::RefreshSize() {
    // Without a window manager SDL's size on X11 is the one it asked for, which the server may not have
    // granted; a manager's configure events keep SDL's size true, and the server is not asked every frame.
    if (!unmanaged_ || !x11::ServerSize(window_, drawableWidth_, drawableHeight_))
        SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    if (Engine::currentOrNull()) Screen::SetSize(drawableWidth_, drawableHeight_);
}
