/*
 * Starts the capture device on first use, anchors sample times to its latest delivery, drains
 * every delivered block through the LTC decoder into the tracker, then asks the tracker for a
 * reading.
 */
#include "sync/ltc/ltc_capture_source.h"

#include <cmath>

namespace quild::sync {

namespace {

constexpr size_t kBlock = 2048;

}  // namespace

LtcCaptureSource::LtcCaptureSource(std::unique_ptr<platform::AudioCapture> capture,
                                   const LtcTrackerRules& rules)
    : capture_(std::move(capture)),
      tracker_(rules),
      decoder_(capture_->sample_rate(), 0),
      block_(kBlock) {}

SourceReading LtcCaptureSource::read(int64_t now_us) {
    if (!started_) {
        capture_->start();
        started_ = true;
    }
    int64_t delivered = 0;
    int64_t at_us = 0;
    capture_->latest(delivered, at_us);
    // The last sample delivered was heard just before the delivery.
    if (delivered > 0) decoder_.anchor(delivered, at_us);
    // Reads until the device has nothing left, so each reading decodes all sound delivered since
    // the last.
    for (;;) {
        const size_t n = capture_->read(block_.data(), block_.size());
        if (n == 0) break;
        decoder_.write(block_.data(), n, tracker_);
    }
    return tracker_.read(now_us);
}

}  // namespace quild::sync
