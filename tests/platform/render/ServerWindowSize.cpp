/*
 * Asks the X server itself for the window's size and falls back to SDL's drawable size if a step
 * of that query fails.
 */
#include "ServerWindowSize.h"

#include <SDL_syswm.h>

SDL_Point ServerWindowSize(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the caller's SDL version filled in beforehand.
    SDL_VERSION(&info.version);
    XWindowAttributes attributes;
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return {attributes.width, attributes.height};
    SDL_Point size{0, 0};
    SDL_GL_GetDrawableSize(window, &size.x, &size.y);
    return size;
}
