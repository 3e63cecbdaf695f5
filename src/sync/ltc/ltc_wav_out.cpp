/*
 * Writes the encoder's signal into a WAV file under a .part name, placing frames by their clock
 * time. frame() fills the file up to the sample of each frame's clock_ms, then re-anchors the
 * show-time line where the show jumped or drifted. finish() lets the last frame run as long as the
 * gap before it, closes the file, and renames it only for a completed run with no failed write.
 * Otherwise, or on destruction before finish(), the .part file is removed. Without a successful
 * open(), frame() does nothing.
 */
#include "sync/ltc/ltc_wav_out.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quild::sync {

namespace {

// A frame whose show time is off the running line by more than this many ms
// moved by itself (a seek nobody flagged); less is the clock's rounding.
constexpr int64_t kDriftMs = 2;

std::string part_path(const std::string& path) {
    return path + ".part";
}

}  // namespace

LtcWavOut::~LtcWavOut() {
    if (file_ != nullptr) {
        sf_close(file_);
        std::remove(part_path(path_).c_str());
    }
}

bool LtcWavOut::open(std::string& error) {
    if (!encoder_.ok()) {
        error = "cannot make LTC (libltc's encoder)";
        return false;
    }
    SF_INFO info{};
    info.samplerate = encoder_.sample_rate();
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(part_path(path_).c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
        error = "cannot write " + part_path(path_) + ": " + sf_strerror(nullptr);
        return false;
    }
    return true;
}

int64_t LtcWavOut::sample_of(uint32_t clock_ms) const {
    // The uint32_t subtraction keeps a wrapped clock_ms right. At 48 kHz, 40 ms past the first
    // frame is sample 1920.
    return int64_t(uint32_t(clock_ms - first_clock_ms_)) * encoder_.sample_rate() / 1000;
}

void LtcWavOut::fill(int64_t until) {
    while (written_ < until && file_ != nullptr) {
        const size_t count = size_t(std::min<int64_t>(until - written_, int64_t(block_.size())));
        // Each file sample maps onto the show-time line from the anchor, so the blocks between two
        // anchors continue the signal.
        encoder_.write(anchor_position_ + (written_ - anchor_sample_), block_.data(), count);
        // A short write is remembered in failed_: finish() then removes the file and reports it.
        if (sf_write_float(file_, block_.data(), sf_count_t(count)) != sf_count_t(count))
            failed_ = true;
        written_ += int64_t(count);
    }
}

void LtcWavOut::frame(const TimecodeFrame& frame) {
    if (file_ == nullptr) return;
    const int64_t per_ms = encoder_.sample_rate() / 1000;
    if (!started_) {
        started_ = true;
        first_clock_ms_ = frame.clock_ms;
    } else {
        last_gap_ms_ = frame.clock_ms - last_clock_ms_;
    }
    last_clock_ms_ = frame.clock_ms;
    const int64_t at = sample_of(frame.clock_ms);
    // The samples before this frame's are written on the old line first, so a jump takes effect
    // exactly at this frame's sample.
    fill(at);
    const int64_t want = int64_t(frame.show_ms) * per_ms;
    const int64_t line = anchor_position_ + (at - anchor_sample_);
    // Anchor anew at the file's first sample, on a flagged jump, or when the line and the frame
    // disagree by more than 2 ms (96 samples at 48 kHz).
    if (at == 0 || frame.jumped || std::llabs(line - want) > kDriftMs * per_ms) {
        anchor_sample_ = at;
        anchor_position_ = want;
    }
}

bool LtcWavOut::finish(bool completed, std::string& error) {
    if (file_ == nullptr) return true;
    // The last frame lasts as long as the one before it.
    if (started_) fill(sample_of(last_clock_ms_ + last_gap_ms_));
    sf_close(file_);
    file_ = nullptr;
    const std::string part = part_path(path_);
    // A run that did not complete discards the .part file, and is an error only if a write failed.
    if (!completed || failed_) {
        std::remove(part.c_str());
        if (failed_) error = "cannot write " + part + " (is the disk full?)";
        return !failed_;
    }
    if (std::rename(part.c_str(), path_.c_str()) != 0) {
        error = "cannot write " + path_;
        return false;
    }
    return true;
}

}  // namespace quild::sync
