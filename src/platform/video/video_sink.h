// The frame sink of an offline render: timeline frames go to an ffmpeg pipe.
//
// The start-up image frame is left out, so video frame k shows timeline time
// start + k / fps and lines up with the soundtrack cut at the start offset.
// ffmpeg is started at the first timeline frame, when the score's "start" and
// "end" times and the display depth are known.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/frame_sink.h"
#include "platform/video/ffmpeg_pipe.h"
#include "platform/video/progress.h"

namespace quild {
struct Engine;
}

namespace quild::video {

struct VideoSettings {
    std::string ffmpeg = "ffmpeg";  // the program, looked up in PATH
    std::string output;             // the file ffmpeg writes (a temporary name)
    std::string soundtrack;         // empty: no audio track
    int32_t fps = 50;
};

// The ffmpeg command line for raw frames of `display_mode` at `start_ms`.
std::vector<std::string> ffmpeg_arguments(const VideoSettings& settings, int32_t display_mode,
                                          int32_t start_ms);

// Timeline frames from `start_ms` to the first frame at or after `end_ms`.
uint64_t timeline_frames(int32_t start_ms, int32_t end_ms, int32_t fps);

class VideoSink : public platform::FrameSink {
  public:
    VideoSink(const Engine& engine, VideoSettings settings);

    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
               uint64_t frame_index) override;

    // Closes the pipe and waits for ffmpeg; true when every frame was taken
    // and ffmpeg succeeded. `error()` says why not.
    bool finish();

    uint64_t frames_written() const { return written_; }
    uint64_t frames_expected() const { return expected_; }
    double frames_per_second() const { return fps_measured_; }
    const std::string& error() const { return error_; }

  private:
    bool begin(int32_t display_mode);

    const Engine& engine_;
    VideoSettings settings_;
    FfmpegPipe pipe_;
    std::unique_ptr<Progress> progress_;
    uint64_t written_ = 0;
    uint64_t expected_ = 0;
    double fps_measured_ = 0.0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace quild::video
