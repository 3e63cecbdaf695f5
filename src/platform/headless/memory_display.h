// The headless display: a back buffer in memory at the chosen depth; every
// flip hands it to the frame sink. Everything succeeds unless a hook in
// HeadlessOptions says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless/call_log.h"
#include "platform/headless/headless_options.h"
#include "platform/headless/virtual_clock.h"

namespace quild::platform {

// Every call is logged to the CallLog, and lock and flip calls are numbered so a test can refuse
// chosen attempts. The accessors let a test read the back buffer, depth, pitch and counters
// afterwards.
class MemoryDisplay final : public Display {
  public:
    MemoryDisplay(const HeadlessOptions& options, CallLog& log, VirtualClock& clock);

    bool create_window() override;
    bool create_display() override;
    bool set_exclusive() override;
    bool set_display_mode(int32_t width, int32_t height, int32_t bits) override;
    bool create_surfaces() override;
    bool attach_back_buffer() override;
    bool surface_pitch(int32_t& pitch) override;
    bool lock(uint8_t*& pixels) override;
    void unlock() override;
    FlipResult flip() override;
    bool restore() override;
    void release_display() override;
    void destroy_window() override;
    void message_box(const char* caption, const char* text) override;
    // Stays true once a sink has refused a frame.
    bool output_failed() const override { return sink_failed_; }
    int32_t output_count() const override { return int32_t(outputs_.size()); }
    bool lock_output(int32_t index, OutputPicture& picture) override;

    const std::vector<uint8_t>& back_buffer() const { return back_buffer_; }
    // Output `index`'s picture as last drawn.
    const OutputPicture& output(int32_t index) const { return outputs_[size_t(index)]; }
    // Writable view for tests that fill the back buffer directly.
    std::vector<uint8_t>& back_buffer() { return back_buffer_; }
    int32_t depth() const { return depth_; }
    int32_t pitch() const { return pitch_; }
    uint64_t frames_presented() const { return frames_presented_; }
    uint64_t restores() const { return restores_; }
    const std::string& last_message_box() const { return last_message_box_; }

  private:
    bool step(SetupStep which, const char* name);
    int32_t display_mode() const;

    const HeadlessOptions& options_;
    CallLog& log_;
    VirtualClock& clock_;
    // 0 until set_display_mode succeeds, then 32, 24 or 16.
    int32_t depth_ = 0;
    // Bytes per back-buffer row, at least 640 times the bytes per pixel.
    int32_t pitch_ = 0;
    // Set by create_surfaces and cleared by release_display; lock, surface_pitch,
    // attach_back_buffer and lock_output fail while it is false.
    bool surfaces_ = false;
    std::vector<uint8_t> back_buffer_;
    std::vector<OutputPicture> outputs_;  // over output_pixels_
    // One pixel buffer per configured output window, indexed like outputs_.
    std::vector<std::vector<uint32_t>> output_pixels_;
    // 0-based call counters that the options' lock and flip hook sets are matched against.
    uint64_t locks_ = 0;
    uint64_t flips_ = 0;
    // Counts only successful flips and is passed to the sink as the frame index.
    uint64_t frames_presented_ = 0;
    uint64_t restores_ = 0;
    bool sink_failed_ = false;
    std::string last_message_box_;
};

}  // namespace quild::platform
