// The sound of an offline render: the soundtrack decoded by the same decoder,
// from the same position, as the show's playback, written as raw 44,100 Hz
// stereo 16-bit samples into ffmpeg's sound pipe.
//
// A thread of its own decodes and writes, so that ffmpeg can read sound and
// frames in whatever order it needs while the show computes frames. The
// buffers are allocated once when it starts. A damaged stretch that playback
// skips is skipped here too; where the soundtrack ends, the pipe is closed and
// ffmpeg pads the rest with silence.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace quild::media {

// Sample frames of sound fed under `frames` video frames at `fps`: their
// length rounded up, and a second more, which ffmpeg cuts where the video
// ends (at a packet, so a video file's sound may run a little past its last
// frame, into the music as it goes on).
uint64_t sound_frames_for(uint64_t frames, int32_t fps);

class SoundFeed {
  public:
    SoundFeed() = default;
    ~SoundFeed();
    SoundFeed(const SoundFeed&) = delete;
    SoundFeed& operator=(const SoundFeed&) = delete;

    // Starts writing at most `frames` sample frames of `path` from
    // `byte_position` (in the show's unit: 4 bytes a sample frame, as the
    // platform's audio_set_position takes it) into `fd`, which the feed owns
    // and closes when done.
    void start(const std::string& path, uint32_t byte_position, uint64_t frames, int fd);
    // Asks the thread to stop after its current block (the render is ending).
    void stop() { stop_ = true; }
    // Waits for the thread. Empty, or the decoder's reason when the
    // soundtrack could not be opened (the sound is then silent).
    std::string finish();

    uint64_t frames_written() const { return written_; }

  private:
    void run(std::string path, uint32_t byte_position, uint64_t frames, int fd);

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> written_{0};
    std::string error_;
};

}  // namespace quild::media
