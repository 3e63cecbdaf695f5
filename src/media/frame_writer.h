// Feeds a pipe from a writer thread, so that the show computes its next
// frames while ffmpeg takes the last ones.
//
// A small ring of frame buffers is allocated once when the writer starts; the
// show's thread copies each frame into a free buffer (waiting only when all of
// them are still queued) and the writer thread empties them into the pipe in
// order (waiting only when none is queued).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/ffmpeg_pipe.h"

namespace quild::media {

class FrameWriter {
  public:
    FrameWriter() = default;
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Starts the thread that writes frames of `frame_bytes` into `pipe`.
    void start(FfmpegPipe& pipe, size_t frame_bytes, int slots = 4);

    // A free buffer to fill, or null when a write has failed (the pipe is
    // gone). Blocks while every buffer is queued.
    uint8_t* acquire();
    // Queues the buffer returned by the last acquire().
    void submit();

    // Writes what is queued, then stops the thread. False when a write failed;
    // `error()` says why.
    bool finish();

    const std::string& error() const { return error_; }

  private:
    void run();

    FfmpegPipe* pipe_ = nullptr;
    size_t frame_bytes_ = 0;
    size_t slots_ = 0;
    std::vector<uint8_t> buffers_;
    std::mutex mutex_;
    std::condition_variable queued_;  // a buffer was queued, or closing
    std::condition_variable freed_;   // a buffer was written, or a write failed
    size_t next_fill_ = 0;            // slot the show fills next
    size_t next_write_ = 0;           // slot the thread writes next
    size_t count_ = 0;                // slots queued or being written
    bool closing_ = false;
    bool failed_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace quild::media
