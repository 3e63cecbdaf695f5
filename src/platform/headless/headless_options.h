// How a headless platform behaves: its clock, where frames go, and the hooks
// that let a test refuse a mode or a set-up step, fail a lock, lose the
// surface, refuse the soundtrack or MIDI devices.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/output_window.h"

namespace quild::platform {

class FrameSink;

enum class SetupStep : uint8_t {
    None,
    CreateWindow,
    CreateDisplay,
    SetExclusive,
    CreateSurfaces,
    AttachBackBuffer,
    SurfaceDesc,
    SetTimer,
};

struct HeadlessOptions {
    int32_t fps = 100;         // timer messages per second of virtual time
    uint32_t clock_start = 0;  // time_ms() before the first timer message
    // The clock still moves per timer message but says it is not virtual
    // (virtual_fps() 0), as a window's real clock does.
    bool hide_virtual_clock = false;
    // The machine's steady clock instead: timer messages come at their real
    // times (the loop sleeps until each is due) and the clock is not virtual.
    bool realtime = false;
    int32_t pitch = 0;                 // back-buffer pitch in bytes; 0: 640 x bytes per pixel
    FrameSink* sink = nullptr;         // not owned; null: frames go nowhere
    // Outputs in memory, each of its own size (a full screen one without a
    // size is 1920 x 1080), and the one whose picture goes to the sink
    // instead of the 640 x 480 picture (-1: none).
    std::vector<OutputWindow> outputs;
    int32_t sink_output = -1;
    std::set<int32_t> refused_depths;  // set_display_mode fails for these bit depths
    SetupStep failing_step = SetupStep::None;
    std::set<uint64_t> failing_locks;  // lock attempts (0-based) that fail
    std::set<uint64_t> null_locks;     // lock attempts that succeed without an address
    std::set<uint64_t> lost_flips;     // flip calls (0-based) that report a lost surface
    std::set<uint64_t> busy_flips;     // flip calls that report "still drawing"
    bool restore_fails = false;
    bool refuse_audio_init = false;
    bool refuse_audio_stream = false;
    uint32_t midi_devices = 0;        // input devices offered
    std::set<uint32_t> refused_midi;  // devices whose open fails
    bool log_calls = false;
};

}  // namespace quild::platform
