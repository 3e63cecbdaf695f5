// The platform layer: what the shell needs of the machine, and nothing more.
//
// Two backends implement it: platform/sdl (a real window, sound through
// mpg123 + SDL audio, MIDI through RtMidi) and platform/headless (memory
// display, virtual clock, no sound; used by tests and offline rendering).
// Nothing outside platform/ includes SDL, RtMidi or mpg123.
//
// The display steps mirror the shell's set-up order: each returns false on
// failure, and the shell shows the matching message-box text and ends the run.
#pragma once

#include <cstdint>
#include <string>

namespace quild::platform {

enum class MessageKind : uint8_t {
    Timer,        // param = timer id
    KeyDown,      // param = key code (kKey...), modifiers, repeat
    KeyUp,        // param = key code, modifiers
    MouseMove,    // x, y = pointer position in frame pixels (0..639, 0..479)
    MouseButtons, // param = buttons held after the change (kButton... bits); x, y as above
    MouseWheel,   // y = notches turned, positive away from the user
    SysCommand,   // param = command (kScClose, kScScreensave, ...)
    Activate,
    ActivateApp,
    NcActivate,   // param = 0 when the caption would be drawn inactive
    SetCursor,
    Destroy,      // the window is gone
    Other,
};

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
};

enum class FlipResult : uint8_t { Ok, SurfaceLost, StillDrawing };

// Raw MIDI input: one short message (status byte first) from device `device`.
using MidiCallback = void (*)(void* user, uint32_t device, const uint8_t* bytes, uint32_t length);

class Platform {
public:
    virtual ~Platform() = default;

    // ---- window and display set-up, in the shell's order
    virtual bool create_window() = 0;                 // no message on failure
    virtual bool create_display() = 0;                // "DirectDrawCreate FAILED"
    virtual bool set_exclusive() = 0;                 // "SetCooperativeLevel FAILED"
    virtual bool set_display_mode(int32_t width, int32_t height, int32_t bits) = 0;
    virtual bool create_surfaces() = 0;               // "CreateSurface FAILED"
    virtual bool attach_back_buffer() = 0;            // "GetAttachedSurface FAILED"
    virtual bool surface_pitch(int32_t& pitch) = 0;   // "GetSurfaceDesc FAILED"
    virtual bool set_timer(uint32_t id, uint32_t period_ms) = 0;  // "SetTimer for FPS FAILED"
    virtual void hide_cursor() = 0;
    virtual void release_display() = 0;
    virtual void destroy_window() = 0;                // posts a Destroy message
    virtual void message_box(const char* caption, const char* text) = 0;

    // ---- per frame
    // Locks the back buffer; false when it cannot be locked. `pixels` may be null.
    virtual bool lock(uint8_t*& pixels) = 0;
    virtual void unlock() = 0;
    virtual FlipResult flip() = 0;
    virtual bool restore() = 0;

    // ---- message loop and clock
    // Waits for the next message; false once the quit message was posted.
    virtual bool get_message(Message& msg) = 0;
    virtual void post_quit(int32_t code) = 0;
    // Milliseconds, wrapping at 2^32.
    virtual uint32_t time_ms() = 0;

    // ---- virtual clock: a clock that moves only with frame-timer messages
    // (headless) lets a seek run timeline frames on the times those messages
    // would carry without delivering them. A real clock answers 0 / false.
    // Frame-timer messages per second of the virtual clock, or 0.
    virtual int32_t virtual_fps() const { return 0; }
    // The time_ms() the clock will read once `count` more frame-timer messages
    // have been delivered.
    virtual bool virtual_time_after(uint64_t count, uint32_t& ms) {
        (void)count;
        (void)ms;
        return false;
    }
    // Moves the virtual clock on by `count` frame-timer messages that are never
    // delivered (the frames a seek ran itself).
    virtual void skip_timer_messages(uint64_t count) { (void)count; }

    // ---- MIDI input
    virtual uint32_t midi_device_count() = 0;
    virtual bool midi_open(uint32_t device, MidiCallback callback, void* user) = 0;
    virtual void midi_start(uint32_t device) = 0;
    virtual void midi_stop(uint32_t device) = 0;
    virtual void midi_reset(uint32_t device) = 0;
    virtual void midi_close(uint32_t device) = 0;

    // ---- soundtrack: 44,100 Hz stereo 16-bit, positions in bytes of decoded audio
    virtual bool audio_init(uint32_t frequency) = 0;
    virtual bool audio_stream_create(const std::string& path) = 0;  // false: show runs silent
    virtual void audio_start() = 0;
    virtual void audio_play() = 0;
    virtual void audio_set_position(uint32_t byte_position) = 0;
    virtual void audio_free() = 0;
};

}  // namespace quild::platform
