/*
 * Reaches past SDL to the X server for a single window. The entry points share no state: each asks
 * SDL afresh for the native display and window, gives up when the window is not on X11, and
 * otherwise talks to the server with plain Xlib calls.
 */
#include "X11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace {

bool X11Of(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL compares this version with its own before filling the struct, so it has to be set before
    // the query.
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// The window that the property `check` of `on` names, or None.
::Window NamedWindow(Display* display, ::Window on, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    ::Window named = None;
    // An absent property still returns Success, with type None and no items, so the type and count
    // are tested too. Xlib hands format-32 items back as longs, which is why the bytes can be read
    // as a window id.
    if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = *reinterpret_cast<::Window*>(data);
    // Xlib may allocate the buffer even when the tests above reject its contents, so it is freed
    // on both paths.
    if (data) XFree(data);
    return named;
}

}  // namespace

namespace x11 {

// On false, `width` and `height` are left untouched, so the caller can fill them from SDL instead.
bool ServerSize(SDL_Window* window, int& width, int& height) {
    SDL_SysWMinfo info;
    if (!X11Of(window, info)) return false;
    ::Window root = None;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool Unmanaged(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Of(window, info)) return false;
    Display* display = info.info.x11.display;
    // A running manager names its own window in this property of the root.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    return NamedWindow(display, DefaultRootWindow(display), check) == None;
}

void Place(SDL_Window* window, const SDL_Rect& rect) {
    SDL_SysWMinfo info;
    if (!X11Of(window, info)) return;
    Display* display = info.info.x11.display;
    XMoveResizeWindow(display, info.info.x11.window, rect.x, rect.y, static_cast<unsigned>(rect.w),
                      static_cast<unsigned>(rect.h));
    XRaiseWindow(display, info.info.x11.window);
    // Xlib queues requests; the flush sends them now, without waiting for the server to carry them
    // out.
    XFlush(display);
}

}  // namespace x11
