#pragma once
// What SDL's window cannot tell on X11: the size the X server really gave the window, and whether a
// window manager is there to carry out a request for full screen. Kept apart from Window.h because
// the X11 headers have a `Window` of their own.
struct SDL_Window;
struct SDL_Rect;

namespace x11 {
// The window's size in pixels as the X server has it; false when it is not an X11 window.
bool ServerSize(SDL_Window* window, int& width, int& height);
// True for an X11 window on a display without a window manager: nobody answers a full-screen request
// there, while SDL takes the window for resized at once.
bool Unmanaged(SDL_Window* window);
// Moves and resizes the X window itself and raises it, as a window manager would.
void Place(SDL_Window* window, const SDL_Rect& rect);
}  // namespace x11
