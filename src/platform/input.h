// The input driver: the keyboard and the mouse.
//
// Key and mouse messages reach the shell through the message loop (clock.h);
// the input driver of a backend turns its own events into those messages in
// the vocabulary below and looks after the pointer. A backend without input
// never sends key or mouse messages and has no pointer to hide.
#pragma once

#include <cstdint>

namespace quild::platform {

// Key codes follow the Windows virtual-key numbering: letters are their upper-
// case character, digits and space themselves; keys without a code are 0.
inline constexpr uint32_t kKeyBackspace = 0x08;
inline constexpr uint32_t kKeyTab = 0x09;
inline constexpr uint32_t kKeyReturn = 0x0D;
inline constexpr uint32_t kKeyEscape = 0x1B;
inline constexpr uint32_t kKeySpace = 0x20;
inline constexpr uint32_t kKeyPageUp = 0x21;
inline constexpr uint32_t kKeyPageDown = 0x22;
inline constexpr uint32_t kKeyEnd = 0x23;
inline constexpr uint32_t kKeyHome = 0x24;
inline constexpr uint32_t kKeyLeft = 0x25;
inline constexpr uint32_t kKeyUp = 0x26;
inline constexpr uint32_t kKeyRight = 0x27;
inline constexpr uint32_t kKeyDown = 0x28;
inline constexpr uint32_t kKeyInsert = 0x2D;
inline constexpr uint32_t kKeyDelete = 0x2E;
inline constexpr uint32_t kKeyF1 = 0x70;  // F1..F12 are 0x70..0x7B
inline constexpr uint32_t kKeySemicolon = 0xBA;
inline constexpr uint32_t kKeyEquals = 0xBB;
inline constexpr uint32_t kKeyComma = 0xBC;
inline constexpr uint32_t kKeyMinus = 0xBD;
inline constexpr uint32_t kKeyPeriod = 0xBE;
inline constexpr uint32_t kKeySlash = 0xBF;
inline constexpr uint32_t kKeyBackquote = 0xC0;
inline constexpr uint32_t kKeyLeftBracket = 0xDB;
inline constexpr uint32_t kKeyBackslash = 0xDC;
inline constexpr uint32_t kKeyRightBracket = 0xDD;
inline constexpr uint32_t kKeyQuote = 0xDE;

// Modifier keys held with a key message.
inline constexpr uint32_t kModShift = 1;
inline constexpr uint32_t kModLeftCtrl = 2;
inline constexpr uint32_t kModRightCtrl = 4;
inline constexpr uint32_t kModAlt = 8;

// Mouse buttons held.
inline constexpr uint32_t kButtonLeft = 1;
inline constexpr uint32_t kButtonRight = 2;
inline constexpr uint32_t kButtonMiddle = 4;

class Input {
  public:
    virtual ~Input() = default;
    // The show draws no pointer of its own: the system's is hidden over the
    // picture (at set-up and whenever the pointer enters the window).
    virtual void hide_cursor() = 0;
};

}  // namespace quild::platform
