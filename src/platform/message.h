// What the message loop delivers to the shell: one message at a time, each of
// one kind, from the frame timer, the window or the input devices.
#pragma once

#include <cstdint>

namespace quild::platform {

enum class MessageKind : uint8_t {
    Timer,         // param = timer id
    KeyDown,       // param = key code (kKey...), modifiers, repeat
    KeyUp,         // param = key code, modifiers
    MouseMove,     // x, y = pointer position in frame pixels (0..639, 0..479)
    MouseButtons,  // param = buttons held after the change (kButton... bits); x, y as above
    MouseWheel,    // y = notches turned, positive away from the user
    SysCommand,    // param = command (kScClose, kScScreensave, ...)
    Activate,
    ActivateApp,
    NcActivate,  // param = 0 when the caption would be drawn inactive
    SetCursor,
    Destroy,  // the window is gone
    Other,
};

inline constexpr uint32_t kScClose = 0xF060;
inline constexpr uint32_t kScScreensave = 0xF140;
inline constexpr uint32_t kFrameTimerId = 1;

struct Message {
    MessageKind kind = MessageKind::Other;
    uint32_t param = 0;
    uint32_t modifiers = 0;  // key messages: kMod... bits
    bool repeat = false;     // KeyDown: sent by the keyboard's auto-repeat
    int32_t x = 0;           // mouse messages
    int32_t y = 0;
    // Mouse messages of a display with outputs: the output the pointer is
    // over, x and y then in that output's picture pixels; -1: the picture's.
    int32_t output = -1;
};

}  // namespace quild::platform
