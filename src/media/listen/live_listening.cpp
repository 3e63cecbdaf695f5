/*
 * Splits captured audio into blocks of kListenBlock samples and analyses each full block into one
 * SoundReading. Capture starts on the first call to hear, and heard_us_ records when the last
 * analysed block ended.
 */
#include "media/listen/live_listening.h"

namespace quild::media {

LiveListening::LiveListening(std::unique_ptr<platform::AudioCapture> capture, float onset_threshold)
    : capture_(std::move(capture)),
      analyser_(uint32_t(capture_->sample_rate()), onset_threshold, kListenBlock),
      block_(kListenBlock) {}

size_t LiveListening::hear(SoundReading* out, size_t max) {
    if (!started_) {
        capture_->start();
        started_ = true;
    }
    size_t made = 0;
    while (made < max) {
        // A partial block stays in block_ across calls, tracked by filled_.
        filled_ += capture_->read(block_.data() + filled_, block_.size() - filled_);
        if (filled_ < block_.size()) break;
        analyser_.analyse(block_.data(), 1, out[made++]);
        analysed_ += int64_t(block_.size());
        filled_ = 0;
    }
    if (made > 0) {
        // The device's latest delivery, counted back to this block's end.
        int64_t delivered = 0;
        int64_t at_us = 0;
        capture_->latest(delivered, at_us);
        // For example, at 48000 Hz with 4800 samples delivered beyond those analysed, heard_us_ is
        // at_us minus 100000.
        heard_us_ = at_us - (delivered - analysed_) * 1000000 / int64_t(capture_->sample_rate());
    }
    return made;
}

}  // namespace quild::media
