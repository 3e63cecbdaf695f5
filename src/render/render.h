// Offline render of a show, or a section of it, to a video file or a PNG
// sequence through ffmpeg.
#pragma once

#include "show/run_settings.h"

namespace quild {

// Renders the show `run` describes (run.render_file, its size, filter,
// quality and preset, --start, --end, --frames, --fps, and the features it
// asks for, such as --ltc-out FILE.wav) from the start to the end of the show
// or section, on the headless backend's virtual clock. Returns the exit
// status.
int render_show(const RunSettings& run);

}  // namespace quild
