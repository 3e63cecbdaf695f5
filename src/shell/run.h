// The whole run of a show on one platform: display set-up, start, splash loop,
// init, MIDI and soundtrack, main loop, shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace quild {

struct Engine;

struct ShowOptions {
    std::string soundtrack = "brimwhistle.mp3";  // the mp3 played beside the pack
    int32_t preferred_depth = 32;                // display depth asked for first: 32, 24 or 16
    uint64_t max_frames = 0;                     // stop after this many frames; 0: no limit
    std::string score_file;  // a score text file played instead of the pack's quild\run.txt
};

// Runs the show with `engine.pack.path` as the data pack. Returns the exit
// status: 0 after a normal end; 1 when the display cannot be set up, a load
// fails ("quild: <first error>" on stderr) or the audio cannot start.
int run_show(Engine& engine, platform::Platform& platform, const ShowOptions& options);

}  // namespace quild
