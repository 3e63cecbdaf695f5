/*
 * Finds a window's real screen rectangle, asking the X server directly when SDL runs on X11 and
 * otherwise falling back to SDL's own size and position. wait_until_covers polls that rectangle
 * against a target until it matches or time runs out. window_manager_running checks whether anyone
 * owns the screen's window manager selection.
 */
#include "platform/sdl/window_rect.h"

#include <SDL_syswm.h>

namespace quild::platform {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool x11_window(SDL_Window* window, ::Display*& display, Window& own) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    display = info.info.x11.display;
    own = info.info.x11.window;
    return true;
}
#endif

bool x11_rect(SDL_Window* window, SDL_Rect& out) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    Window own = 0;
    if (!x11_window(window, display, own)) return false;
    // Flushes pending requests so the attributes reflect what the server has done so far.
    XSync(display, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, own, &attributes) == 0) return false;
    int x = 0;
    int y = 0;
    Window child = 0;
    // Translating the window's origin to the root window gives its position on the screen, even
    // inside a window manager's frame.
    if (!XTranslateCoordinates(display, own, attributes.root, 0, 0, &x, &y, &child)) return false;
    out = {x, y, attributes.width, attributes.height};
    return true;
#else
    (void)window;
    (void)out;
    return false;
#endif
}

bool same(const WindowRect& real, const SDL_Rect& bounds) {
    // Where the position is unknown, only the size has to match.
    const bool place = !real.position_known || (real.rect.x == bounds.x && real.rect.y == bounds.y);
    return place && real.rect.w == bounds.w && real.rect.h == bounds.h;
}

}  // namespace

WindowRect window_screen_rect(SDL_Window* window) {
    WindowRect real;
    if (x11_rect(window, real.rect)) return real;
    SDL_GetWindowSize(window, &real.rect.w, &real.rect.h);
    SDL_GetWindowPosition(window, &real.rect.x, &real.rect.y);
    real.position_known = SDL_strcmp(SDL_GetCurrentVideoDriver(), "wayland") != 0;
    return real;
}

bool window_manager_running(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    Window own = 0;
    if (!x11_window(window, display, own)) return true;
    char name[32];
    SDL_snprintf(name, sizeof name, "WM_S%d", DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
#else
    (void)window;
    return true;
#endif
}

bool wait_until_covers(SDL_Window* window, const SDL_Rect& bounds, uint32_t timeout_ms) {
    const uint64_t until = SDL_GetTicks64() + timeout_ms;
    for (;;) {
        // Lets SDL take the window manager's answers (configure events).
        SDL_PumpEvents();
        // This is checked before the deadline test, so a zero timeout still gets one comparison.
        if (same(window_screen_rect(window), bounds)) return true;
        if (SDL_GetTicks64() >= until) return false;
        SDL_Delay(10);
    }
}

}  // namespace quild::platform
