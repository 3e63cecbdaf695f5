// The platform layer: what the shell needs of the machine, as five small
// drivers, and nothing more.
//
//   display  display.h  window, modes, lock / unlock / flip        every backend
//   clock    clock.h    millisecond clock, frame timer, messages   every backend
//   audio    audio.h    the soundtrack                             or silent
//   midi     midi.h     MIDI input devices                         or none
//   input    input.h    keyboard and mouse                         or none
//
// A backend implements the drivers it has and hands them to a Platform; the
// drivers it lacks are the built-in defaults (defaults.h). Backends are listed
// in backend.h and live in platform/NAME, each a library of its own: sdl (a
// real window, SDL audio, RtMidi) and headless (memory display, virtual
// clock; tests and offline rendering). Nothing outside platform/ includes a
// backend's system libraries.
#pragma once

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/midi.h"

namespace quild::platform {

// The drivers that a backend may lack; null ones get the default.
struct OptionalDrivers {
    Audio* audio = nullptr;
    Midi* midi = nullptr;
    Input* input = nullptr;
};

// The drivers the shell runs on, every one present. A Platform does not own
// its drivers: a backend's own Platform subclass holds them and attaches them
// in its constructor.
class Platform {
  public:
    Platform(Display& display, Clock& clock, OptionalDrivers optional = {}) {
        attach(display, clock, optional);
    }
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Display& display() const { return *display_; }
    Clock& clock() const { return *clock_; }
    Audio& audio() const { return *audio_; }
    Midi& midi() const { return *midi_; }
    Input& input() const { return *input_; }

  protected:
    // For a subclass that owns its drivers: it attaches them once they exist.
    Platform() = default;
    void attach(Display& display, Clock& clock, OptionalDrivers optional = {});

  private:
    Display* display_ = nullptr;
    Clock* clock_ = nullptr;
    Audio* audio_ = nullptr;
    Midi* midi_ = nullptr;
    Input* input_ = nullptr;
};

}  // namespace quild::platform
