/*
 * Passes frames from the producer (acquire, submit) to a writer thread (run) through a ring of
 * slots_ equal buffers guarded by one mutex. count_ holds the queued slots, and next_fill_ and
 * next_write_ walk the ring in the same order, so frames reach the pipe in submission order.
 * finish sets closing_ and joins once the queue is empty or a write has failed.
 */
#include "media/frame_writer.h"

namespace quild::media {

FrameWriter::~FrameWriter() {
    finish();
}

void FrameWriter::start(FfmpegPipe& pipe, size_t frame_bytes, int slots) {
    pipe_ = &pipe;
    frame_bytes_ = frame_bytes;
    // Fewer than two slots are raised to two.
    slots_ = size_t(slots > 1 ? slots : 2);
    buffers_.assign(frame_bytes_ * slots_, 0);
    next_fill_ = next_write_ = count_ = 0;
    closing_ = failed_ = false;
    thread_ = std::thread([this] { run(); });
}

uint8_t* FrameWriter::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return failed_ || count_ < slots_; });
    if (failed_) return nullptr;
    return buffers_.data() + next_fill_ * frame_bytes_;
}

void FrameWriter::submit() {
    {
        std::lock_guard lock(mutex_);
        next_fill_ = (next_fill_ + 1) % slots_;
        ++count_;
    }
    queued_.notify_one();
}

void FrameWriter::run() {
    for (;;) {
        size_t slot;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return closing_ || count_ > 0; });
            // While closing, queued frames are still written; the loop ends only when count_
            // reaches zero.
            if (count_ == 0) return;  // closing with nothing left
            slot = next_write_;
        }
        // The slot stays counted (so it is not refilled) until it is written.
        const bool ok = pipe_->write(buffers_.data() + slot * frame_bytes_, frame_bytes_);
        {
            std::lock_guard lock(mutex_);
            // A failed slot stays counted, so acquire is woken through failed_, not through a
            // freed slot.
            if (!ok) {
                failed_ = true;
                error_ = pipe_->error();
            } else {
                next_write_ = (next_write_ + 1) % slots_;
                --count_;
            }
        }
        freed_.notify_one();
        if (!ok) return;
    }
}

bool FrameWriter::finish() {
    // Returns the earlier result when no thread is running, including on a second call.
    if (!thread_.joinable()) return !failed_;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    queued_.notify_one();
    thread_.join();
    return !failed_;
}

}  // namespace quild::media
