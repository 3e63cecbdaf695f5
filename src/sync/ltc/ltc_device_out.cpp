/*
 * Makes the LTC signal on the device's thread from the latest frame the engine thread told.
 * frame() writes the show time under a turn counter that is odd while it changes, and latest()
 * rereads until it sees one even turn that stays the same across its reads. make() projects that
 * time to when its block will be heard, then continues the encoder where the last block ended,
 * nudges it by one sample, or jumps. The destructor drops the device first.
 */
#include "sync/ltc/ltc_device_out.h"

#include <cmath>
#include <cstdlib>

namespace quild::sync {

namespace {

constexpr int64_t kStandingUs = 100000;  // a show still this long stands: silence

}  // namespace

LtcDeviceOut::LtcDeviceOut(TimecodeRate rate) : encoder_(rate) {}

LtcDeviceOut::~LtcDeviceOut() {
    playback_.reset();  // the device's thread stops before the rest goes
}

void LtcDeviceOut::fill(void* self, float* out, size_t count) {
    static_cast<LtcDeviceOut*>(self)->make(out, count);
}

void LtcDeviceOut::attach(std::unique_ptr<platform::AudioPlayback> playback) {
    playback_ = std::move(playback);
    if (!playback_) return;
    sample_rate_ = playback_->sample_rate();
    block_samples_ = playback_->block_samples();
    playback_->start();
}

void LtcDeviceOut::frame(const TimecodeFrame& frame) {
    // moved is true for the first frame told, or for one whose show time differs. A repeated time
    // keeps moved_us_, so a standing show ages toward silence.
    const bool moved = !told_.load(std::memory_order_relaxed) ||
                       frame.show_ms != show_ms_.load(std::memory_order_relaxed);
    // turn_ is odd during the stores and even after them, so latest() throws away a read that
    // overlapped them.
    turn_.fetch_add(1, std::memory_order_acq_rel);
    show_ms_.store(frame.show_ms, std::memory_order_release);
    at_us_.store(frame.at_us, std::memory_order_release);
    if (moved) moved_us_.store(frame.at_us, std::memory_order_release);
    if (frame.jumped) jumps_.fetch_add(1, std::memory_order_acq_rel);
    told_.store(true, std::memory_order_release);
    turn_.fetch_add(1, std::memory_order_acq_rel);
}

bool LtcDeviceOut::latest(Shown& shown) const {
    for (;;) {
        const uint32_t turn = turn_.load(std::memory_order_acquire);
        // An odd turn means frame() is partway through its stores: spin until it finishes.
        if (turn % 2 != 0) continue;
        if (!told_.load(std::memory_order_acquire)) return false;
        shown.show_ms = show_ms_.load(std::memory_order_acquire);
        shown.at_us = at_us_.load(std::memory_order_acquire);
        shown.moved_us = moved_us_.load(std::memory_order_acquire);
        shown.jumps = jumps_.load(std::memory_order_acquire);
        if (turn_.load(std::memory_order_acquire) == turn) return true;
    }
}

void LtcDeviceOut::make(float* out, size_t count) {
    Shown shown;
    const int64_t now = now_us();
    // No frame told yet, or a show time unchanged for more than 100 ms: silence. running_ is set
    // false so the next block jumps to the wanted position.
    if (!latest(shown) || now - shown.moved_us > kStandingUs) {
        encoder_.silence(out, count);
        running_ = false;
        return;
    }
    // The block is heard about one block from now.
    const double ahead_us = double(block_samples_) * 1e6 / sample_rate_;
    const double show_ms = shown.show_ms + (double(now - shown.at_us) + ahead_us) / 1000.0;
    // At 48 kHz with 480-sample blocks, ahead_us is 10 ms. A frame at show 1000 ms told 5 ms ago
    // then wants 1015 ms, which is sample 48720.
    const int64_t want = std::llround(show_ms * sample_rate_ / 1000.0);
    const int64_t off = want - next_;
    const double half_frame = frame_ms(encoder_.rate()) * sample_rate_ / 2000.0;
    int64_t position = next_;
    // Jump on the first block after silence, on a new jump count, or when off by more than half a
    // frame (960 samples at 25 fps and 48 kHz). Otherwise, off by more than half a millisecond (24
    // samples) moves one sample toward the wanted position.
    if (!running_ || shown.jumps != jumps_seen_ || double(std::llabs(off)) > half_frame) {
        position = want;
    } else if (double(std::llabs(off)) > sample_rate_ / 2000.0) {
        position += off > 0 ? 1 : -1;
    }
    jumps_seen_ = shown.jumps;
    running_ = true;
    encoder_.write(position, out, count);
    next_ = position + int64_t(count);
}

}  // namespace quild::sync
