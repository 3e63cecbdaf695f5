// What the page (web_library.js) offers the web backend. Every call returns
// at once; none reaches back into the program.
#pragma once

#include <cstdint>

extern "C" {

// Shows one 640 x 480 picture of RGBA bytes, top row first.
void quild_web_present(const uint8_t* rgba);
// The clock of the show in milliseconds: the audio clock while the
// soundtrack's output runs, the page's clock otherwise.
double quild_web_now_ms();
// Takes the page's oldest input event into `out` (kWebEventWords words);
// returns its kind, or 0 when none waits.
int32_t quild_web_next_event(int32_t* out);
// True when the page has the soundtrack decoded and can play it.
int32_t quild_web_audio_ready();
// Plays the soundtrack from `seconds` on; stops it.
void quild_web_audio_play(double seconds);
void quild_web_audio_stop();
// The Web MIDI inputs the page was given.
int32_t quild_web_midi_count();
void quild_web_hide_cursor();
}

namespace quild::platform {

// The page's event kinds and layout: kind, then words
//   key down / up:   code (Windows virtual-key numbering), modifiers, repeat
//   mouse move:      x, y in frame pixels
//   mouse buttons:   buttons held, x, y
//   mouse wheel:     notches away from the user
//   MIDI:            device, length, then up to kWebMidiBytes bytes
//   close:           (none) the page ends the show, as a closed window does
enum WebEvent : int32_t {
    kWebKeyDown = 1,
    kWebKeyUp = 2,
    kWebMouseMove = 3,
    kWebMouseButtons = 4,
    kWebMouseWheel = 5,
    kWebMidi = 6,
    kWebClose = 7,
};
inline constexpr int32_t kWebMidiBytes = 64;
inline constexpr int32_t kWebEventWords = 4 + kWebMidiBytes;

}  // namespace quild::platform
