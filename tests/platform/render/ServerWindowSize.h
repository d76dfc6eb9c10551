#pragma once
// Kept apart from the tests: the X11 headers' `Window` would clash with the engine's.
#include <SDL.h>

// The size of the window as the display server has it, which is what the picture lands in; SDL's
// drawable size where the window is not an X11 one.
SDL_Point ServerWindowSize(SDL_Window* window);
