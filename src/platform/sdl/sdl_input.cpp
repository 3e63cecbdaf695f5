/*
 * Turns SDL keyboard and mouse events into the shell's messages. translate handles one event at a
 * time. Keys map through key_code and key_modifiers, and mouse buttons through mouse_button into
 * the buttons_ set, which the object keeps between events. Pointer positions go through place,
 * which asks the SdlDisplay for output or picture coordinates.
 */
#include "platform/sdl/sdl_input.h"

namespace quild::platform {

namespace {

// Shift and Alt are reported for either side, while Ctrl keeps its side as separate bits.
uint32_t key_modifiers(uint16_t mod) {
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= kModShift;
    if (mod & KMOD_LCTRL) bits |= kModLeftCtrl;
    if (mod & KMOD_RCTRL) bits |= kModRightCtrl;
    if (mod & KMOD_ALT) bits |= kModAlt;
    return bits;
}

// Buttons other than left, right and middle give 0, so they leave the held set unchanged.
uint32_t mouse_button(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return kButtonLeft;
        case SDL_BUTTON_RIGHT:
            return kButtonRight;
        case SDL_BUTTON_MIDDLE:
            return kButtonMiddle;
        default:
            return 0;
    }
}

}  // namespace

uint32_t key_code(SDL_Keycode sym) {
    // Letters become upper case: 'q' gives 'Q'.
    if (sym >= 'a' && sym <= 'z') return static_cast<uint32_t>(sym - 'a' + 'A');
    if ((sym >= '0' && sym <= '9') || sym == ' ' || sym == '\r' || sym == '\b' || sym == '\t') {
        return static_cast<uint32_t>(sym);
    }
    // F1 to F12 are consecutive in both sets, so F5 gives kKeyF1 + 4.
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return kKeyF1 + static_cast<uint32_t>(sym - SDLK_F1);
    struct Named {
        SDL_Keycode sym;
        uint32_t code;
    };
    static constexpr Named kNamed[] = {
        {SDLK_ESCAPE, kKeyEscape},
        {SDLK_PAGEUP, kKeyPageUp},
        {SDLK_PAGEDOWN, kKeyPageDown},
        {SDLK_END, kKeyEnd},
        {SDLK_HOME, kKeyHome},
        {SDLK_LEFT, kKeyLeft},
        {SDLK_UP, kKeyUp},
        {SDLK_RIGHT, kKeyRight},
        {SDLK_DOWN, kKeyDown},
        {SDLK_INSERT, kKeyInsert},
        {SDLK_DELETE, kKeyDelete},
        {SDLK_SEMICOLON, kKeySemicolon},
        {SDLK_EQUALS, kKeyEquals},
        {SDLK_COMMA, kKeyComma},
        {SDLK_MINUS, kKeyMinus},
        {SDLK_PERIOD, kKeyPeriod},
        {SDLK_SLASH, kKeySlash},
        {SDLK_BACKQUOTE, kKeyBackquote},
        {SDLK_LEFTBRACKET, kKeyLeftBracket},
        {SDLK_BACKSLASH, kKeyBackslash},
        {SDLK_RIGHTBRACKET, kKeyRightBracket},
        {SDLK_QUOTE, kKeyQuote},
    };
    for (const Named& named : kNamed) {
        if (named.sym == sym) return named.code;
    }
    // Every other key gives 0.
    return 0;
}

// With outputs, the point is scaled to that output's picture. For a window that is not an output,
// msg.output is -1 and the point stays in window units, because output_point ignores an index out
// of range.
void SdlInput::place(uint32_t window_id, int32_t x, int32_t y, Message& msg) const {
    if (display_.has_outputs()) {
        // In the picture of the output whose window it is.
        msg.output = display_.output_of(window_id);
        display_.output_point(msg.output, x, y);
        msg.x = x;
        msg.y = y;
        return;
    }
    // Otherwise the single display maps the point through its letterbox.
    const PicturePoint at = display_.picture_point(x, y);
    msg.x = at.x;
    msg.y = at.y;
}

void SdlInput::hide_cursor() {
    // SDL_ShowCursor is only called once the display has started SDL's video.
    if (display_.video_started()) SDL_ShowCursor(SDL_DISABLE);
}

bool SdlInput::translate(const SDL_Event& event, Message& msg) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            msg.kind = event.type == SDL_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
            msg.param = key_code(event.key.keysym.sym);
            msg.modifiers = key_modifiers(event.key.keysym.mod);
            // SDL marks auto-repeated presses, and the shell gets that as a flag.
            msg.repeat = event.key.repeat != 0;
            return true;
        // SDL reports the pointer in window points; the shell wants picture
        // pixels, whatever the scale. In the bars the pointer reads as the
        // nearest edge pixel.
        case SDL_MOUSEMOTION:
            msg.kind = MessageKind::MouseMove;
            place(event.motion.windowID, event.motion.x, event.motion.y, msg);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The held set follows the events themselves, not SDL's current
            // state, which may already include presses still queued.
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                buttons_ |= mouse_button(event.button.button);
            } else {
                buttons_ &= ~mouse_button(event.button.button);
            }
            msg.kind = MessageKind::MouseButtons;
            msg.param = buttons_;
            place(event.button.windowID, event.button.x, event.button.y, msg);
            return true;
        case SDL_MOUSEWHEEL:
            msg.kind = MessageKind::MouseWheel;
            // The value is negated when the system flips the direction, so the sign means the same
            // way on every system. Wheel messages carry no position.
            msg.y =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            return true;
        default:
            // Any other event, window events included, is not treated as input.
            return false;
    }
}

}  // namespace quild::platform
