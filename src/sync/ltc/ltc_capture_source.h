// LTC from an audio input device: each reading decodes what the device
// delivered since the last one, with the sample times anchored to when the
// device delivered them.
#pragma once

#include <memory>
#include <vector>

#include "platform/capture.h"
#include "sync/ltc/ltc_decoder.h"
#include "sync/ltc_tracker.h"
#include "sync/time_source.h"

namespace quild::sync {

class LtcCaptureSource final : public TimeSource {
  public:
    LtcCaptureSource(std::unique_ptr<platform::AudioCapture> capture, const LtcTrackerRules& rules);

    const char* name() const override { return "ltc"; }
    SourceReading read(int64_t now_us) override;
    double frame_ms() const override { return sync::frame_ms(tracker_.rate()); }

  private:
    std::unique_ptr<platform::AudioCapture> capture_;
    LtcTracker tracker_;
    LtcDecoder decoder_;
    std::vector<float> block_;
    bool started_ = false;  // the device starts at the first reading
};

}  // namespace quild::sync
