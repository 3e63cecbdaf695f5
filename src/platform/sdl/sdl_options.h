// What the SDL backend is asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/letterbox.h"
#include "platform/output_window.h"

namespace quild::platform {

struct SdlOptions {
    bool window = false;               // a window instead of full screen
    ScaleMode scale = ScaleMode::Fit;  // how the picture fills the window or screen
    int32_t display = 0;               // the monitor (SDL display index)
    int32_t preferred_depth = 32;      // the depth asked for first (32, 24 or 16)
    bool message_boxes = true;         // false: set-up failures go to stderr only (tests)
    bool virtual_midi_port = false;    // also offer an input port "quild" to other programs
    bool midi_system = false;          // the MIDI inputs also pass system messages (timecode)
    std::vector<OutputWindow> outputs;  // windows of outputs instead of the one picture
};

}  // namespace quild::platform
