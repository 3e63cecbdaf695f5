// A started timecode out (--ltc-out, --mtc-out): told the time of every
// presented timeline frame, finished after the run.
#pragma once

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "show/feature.h"
#include "sync/timecode_out.h"

namespace quild {

class TimecodeOutRun : public FeatureRun {
  public:
    TimecodeOutRun() = default;
    explicit TimecodeOutRun(std::unique_ptr<sync::TimecodeOut> out)
        : owned_(std::move(out)), out_(owned_.get()) {}
    // Tells `out` (not owned) of the frames; finishing it is left to its owner.
    explicit TimecodeOutRun(sync::TimecodeOut* out) : out_(out), finishes_(false) {}

    void after_frame(const PresentedFrame& frame) override {
        if (out_ == nullptr) return;
        sync::TimecodeFrame timecode;
        timecode.show_ms = frame.show_ms;
        timecode.clock_ms = frame.clock_ms;
        timecode.at_us = frame.at_us;
        timecode.jumped = frame.jumped;
        out_->frame(timecode);
    }

    bool finish(bool completed) override {
        if (out_ == nullptr || !finishes_) return true;
        std::string error;
        const bool kept = out_->finish(completed, error);
        if (!kept) std::fprintf(stderr, "quild: %s\n", error.c_str());
        out_ = nullptr;
        owned_.reset();
        return kept;
    }

  protected:
    void own(std::unique_ptr<sync::TimecodeOut> out) {
        owned_ = std::move(out);
        out_ = owned_.get();
    }

  private:
    std::unique_ptr<sync::TimecodeOut> owned_;
    sync::TimecodeOut* out_ = nullptr;
    bool finishes_ = true;
};

// True when SINK names a WAV file (it ends in ".wav") rather than a device.
inline bool is_wav_path(std::string_view sink) {
    constexpr std::string_view kWav = ".wav";
    if (sink.size() < kWav.size()) return false;
    const std::string_view tail = sink.substr(sink.size() - kWav.size());
    for (size_t i = 0; i < kWav.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kWav[i]) return false;
    }
    return true;
}

}  // namespace quild
