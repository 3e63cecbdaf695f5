// The outputs of a display: instead of the one 640 x 480 picture, several
// pictures of sizes of their own, each in a window or full screen on a
// monitor (a projector, an operator's screen), or in memory off screen.
// The shell draws each one (its warp is the shell's business, not the
// display's) between lock_output and unlock_output, and every flip shows
// them all.
#pragma once

#include <cstdint>
#include <string>

namespace quild::platform {

// An output asked of the display.
struct OutputWindow {
    std::string name;  // in the window's title
    int32_t display = 0;  // the monitor
    bool fullscreen = false;
    // The picture's size. Full screen with 0 x 0: the monitor's own size,
    // known once the window is up; full screen on a monitor of another size,
    // the picture is scaled to it.
    int32_t width = 0;
    int32_t height = 0;
};

// An output's picture, locked for drawing: `width` x `height` pixels
// 0x00RRGGBB, `pitch` pixels from one row to the next.
struct OutputPicture {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

}  // namespace quild::platform
