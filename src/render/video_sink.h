// The frame sink of an offline render: timeline frames go to an ffmpeg pipe,
// and the soundtrack to a second pipe.
//
// The start-up image frame is left out, so video frame k is the k-th timeline
// frame presented and lines up with the soundtrack cut at the first one's show
// time (the "start" entry, or the frame a section begins with). ffmpeg is
// started at the first timeline frame, when that time, the end of the show and
// the display depth are known. Frames are handed to a writer
// thread through a ring of buffers, so the show never waits for the encoder
// unless the encoder is behind by the whole ring.
//
// The sound is what the show's playback would play: the show positions its
// soundtrack on the platform (audio set_position) before the first timeline
// frame, and the sink starts quild's own decoder at that very position, on a
// thread that feeds ffmpeg's sound pipe (see media/sound_feed.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/encode.h"
#include "media/ffmpeg_pipe.h"
#include "media/frame_writer.h"
#include "media/progress.h"
#include "media/sound_feed.h"
#include "platform/headless/frame_sink.h"

namespace quild {

struct Engine;
class SoundtrackTap;

// Timeline frames from `start_ms` to the first frame at or after `end_ms`.
uint64_t timeline_frames(int32_t start_ms, int32_t end_ms, int32_t fps);

// Frames a run presents from the one at `first_ms` to the end, on the frame
// grid that starts at `start_ms` (the "start" entry).
uint64_t frames_from(int32_t start_ms, int32_t first_ms, int32_t end_ms, int32_t fps);

class VideoSink : public platform::FrameSink {
  public:
    // `max_frames` 0: every timeline frame up to the end.
    VideoSink(const Engine& engine, media::VideoSettings settings, uint64_t max_frames = 0);

    // The show's soundtrack calls, which say where the soundtrack starts.
    // Without them the video has no sound.
    void follow_audio(const SoundtrackTap& audio) { audio_ = &audio; }

    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
               uint64_t frame_index) override;
    // An output's picture (--outputs with --output), 32 bits at its own size:
    // the video takes that size unless --size asks for another.
    bool picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 uint64_t frame_index) override;

    // Closes the pipe and waits for ffmpeg; true when every frame was taken
    // and ffmpeg succeeded. `error()` says why not.
    bool finish();

    uint64_t frames_written() const { return written_; }
    uint64_t frames_expected() const { return expected_; }
    double frames_per_second() const { return fps_measured_; }
    const std::string& error() const { return error_; }
    // Why the soundtrack could not be decoded after all (the video is then
    // silent); empty when it could.
    const std::string& sound_warning() const { return sound_warning_; }

  private:
    bool begin(int32_t display_mode);
    // The frame's rows into the encoder's ring; false when it stops the show.
    bool write(const uint8_t* pixels, int32_t pitch, int32_t display_mode);

    const Engine& engine_;
    media::VideoSettings settings_;
    uint64_t max_frames_;
    // Declared first, gone last: ffmpeg may still be reading sound when the
    // pipe closes its frames and waits for it.
    media::SoundFeed sound_;
    media::FfmpegPipe pipe_;
    media::FrameWriter writer_;
    const SoundtrackTap* audio_ = nullptr;
    std::unique_ptr<media::Progress> progress_;
    int32_t row_bytes_ = 0;
    int32_t rows_ = 0;
    uint64_t written_ = 0;
    uint64_t expected_ = 0;
    double fps_measured_ = 0.0;
    bool failed_ = false;
    std::string error_;
    std::string sound_warning_;
};

}  // namespace quild
