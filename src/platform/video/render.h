// Offline render of a whole show to a video file through ffmpeg.
#pragma once

#include <cstdint>
#include <string>

namespace quild {

struct RenderOptions {
    std::string data_dir = ".";  // holds quild.dat and brimwhistle.mp3
    std::string soundtrack;      // empty: brimwhistle.mp3 in `data_dir`
    std::string output;          // the .mp4 to write
    int32_t fps = 50;
    std::string score_file;      // a score text file played instead of the pack's
};

// Renders from the "start" entry to the "end" entry; returns the exit status.
int render_show(const RenderOptions& options);

}  // namespace quild
