// The backends a program was built with, and how it picks one.
//
// Each backend lives in platform/NAME, is built as its own library when its
// CMake option is on, and registers itself in one line:
//
//     extern const Backend backend_NAME = {"NAME", interactive, unavailable, open};
//
// The build writes the list of enabled backends (built_in_backends) in the
// order CMake adds them, which is the order of preference.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture.h"
#include "platform/letterbox.h"
#include "platform/platform.h"
#include "platform/playback.h"

namespace quild::platform {

class FrameSink;

// What the command line asks of a platform; each backend takes what applies
// to it and ignores the rest.
struct BackendSettings {
    bool window = false;               // a window instead of full screen
    ScaleMode scale = ScaleMode::Fit;  // how the picture fills the window or screen
    int32_t display = 0;               // which monitor shows it
    int32_t preferred_depth = 32;      // the depth asked for first (32, 24 or 16)
    bool virtual_midi_port = false;    // offer a MIDI input port to other programs
    bool midi_system = false;          // MIDI inputs pass system messages too (timecode)
    int32_t fps = 0;                   // a virtual clock's timer messages per second; 0: its own
    bool realtime = false;             // an off-screen display on the real clock
    FrameSink* sink = nullptr;         // where an off-screen display sends its frames; not owned
    // Outputs instead of the one picture (platform/output_window.h); none: the picture.
    std::vector<OutputWindow> outputs;
    // An off-screen display with outputs: the output whose picture goes to
    // the sink (FrameSink::picture); -1: the 640 x 480 picture, as without.
    int32_t sink_output = -1;
};

struct Backend {
    const char* name;
    // Shows the show to a person (a window, a canvas); false: draws off screen.
    bool interactive;
    // Why the backend cannot run on this machine now ("no display
    // available"), or null when it can.
    const char* (*unavailable)();
    std::unique_ptr<Platform> (*open)(const BackendSettings& settings);
    // Opens the audio input `device` ("default": the system's own) for
    // capture, delivered in blocks of `block_samples` (0: the backend's own
    // size); null when the backend has no audio input. On failure returns
    // null with the reason in `error`.
    std::unique_ptr<AudioCapture> (*open_capture)(const std::string& device, uint32_t block_samples,
                                                  std::string& error) = nullptr;
    // Opens the audio output `device` ("default": the system's own) for a
    // signal that `fill` makes; null when the backend has no audio output of
    // this kind. On failure returns null with the reason in `error`.
    std::unique_ptr<AudioPlayback> (*open_playback)(const std::string& device, PlaybackFill fill,
                                                    void* user, std::string& error) = nullptr;
};

// Written by the build: the enabled backends, in order of preference.
std::span<const Backend* const> built_in_backends();

// The backend called `name`, or null.
const Backend* find_backend(std::span<const Backend* const> backends, std::string_view name);

struct BackendChoice {
    const Backend* backend = nullptr;
    const char* reason = nullptr;  // when no backend: why the first candidate cannot run
};

// The first interactive backend that can run here. With none, `reason` is the
// first interactive backend's own reason, or null when none was built.
BackendChoice choose_interactive(std::span<const Backend* const> backends);

}  // namespace quild::platform
