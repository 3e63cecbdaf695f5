// Offline render of a show, or a section of it, to a video file or a PNG
// sequence through ffmpeg.
#pragma once

#include <cstdint>
#include <string>

#include "media/encode.h"
#include "sync/timecode_out.h"

namespace quild {

struct RenderOptions {
    std::string data_dir = ".";  // holds quild.dat and brimwhistle.mp3
    std::string soundtrack;      // empty: brimwhistle.mp3 in `data_dir`
    std::string output;          // .mp4 .mkv .webm .mov, or a folder for PNG frames
    int32_t fps = 50;
    int32_t width = media::kShowWidth;  // picture size in the output
    int32_t height = media::kShowHeight;
    media::ScaleFilter scale = media::ScaleFilter::Nearest;
    int32_t crf = -1;         // -1: the encoder's default here
    std::string preset;       // empty: the default here
    uint64_t frames = 0;      // at most this many frames; 0: to the end
    int32_t start_time = -1;  // show time (ms) of the section's start; -1: the "start" entry
    int32_t stop_time = -1;   // show time (ms) of the section's end; -1: the "end" entry
    bool seek_cache = true;   // keep the snapshots of a seek to --start on disk
    std::string score_file;   // a score text file played instead of the pack's
    // Told each rendered frame's show time (LTC into a WAV beside the video);
    // not owned; null: none.
    sync::TimecodeOut* timecode_out = nullptr;
};

// Renders from the start to the end of the show (or section); returns the
// exit status.
int render_show(const RenderOptions& options);

}  // namespace quild
