#include "platform/sdl/window_rect.h"

#include <SDL_syswm.h>

namespace quild::platform {

namespace {

bool x11_rect(SDL_Window* window, SDL_Rect& out) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    ::Display* display = info.info.x11.display;
    const Window own = info.info.x11.window;
    XSync(display, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, own, &attributes) == 0) return false;
    int x = 0;
    int y = 0;
    Window child = 0;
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

bool wait_until_covers(SDL_Window* window, const SDL_Rect& bounds, uint32_t timeout_ms) {
    const uint64_t until = SDL_GetTicks64() + timeout_ms;
    for (;;) {
        // Lets SDL take the window manager's answers (configure events).
        SDL_PumpEvents();
        if (same(window_screen_rect(window), bounds)) return true;
        if (SDL_GetTicks64() >= until) return false;
        SDL_Delay(10);
    }
}

}  // namespace quild::platform
