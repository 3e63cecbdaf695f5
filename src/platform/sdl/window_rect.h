// Where a window really is on the screen.
//
// SDL records a full-screen window as covering the screen as soon as it asks
// for full screen, but on X11 the window manager does the covering: with none
// running (a kiosk started straight into quild), the window keeps its old
// size and place. Under X11 the window's geometry is asked of the X server;
// elsewhere SDL's own record is the truth.
#pragma once

#include <SDL.h>

namespace quild::platform {

// The window's rectangle in screen coordinates. `position_known` is false
// where the system keeps windows' positions to itself (Wayland): then only
// the size means anything.
struct WindowRect {
    SDL_Rect rect{};
    bool position_known = true;
};

WindowRect window_screen_rect(SDL_Window* window);

// False when the window is on an X server that no window manager runs (no
// one owns the screen's WM_Sn selection): nobody will carry out a full-screen
// request. True everywhere else.
bool window_manager_running(SDL_Window* window);

// True once the window covers `bounds` exactly, checked until `timeout_ms`
// has passed (window managers act a little after the request).
bool wait_until_covers(SDL_Window* window, const SDL_Rect& bounds, uint32_t timeout_ms);

}  // namespace quild::platform
