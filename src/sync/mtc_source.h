// MIDI timecode as the show's time source.
//
// Raw MIDI bytes come in on the MIDI input threads and the OSC receiver's
// thread (`take_mtc_bytes`, the MIDI queue's hook for system messages); the
// timecode messages in them are stamped with their arrival time and queued
// without locks or allocation. The engine thread's `read` drains the queue
// into the tracker and reads it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sync/mtc_bytes.h"
#include "sync/mtc_tracker.h"
#include "sync/time_source.h"

namespace quild::sync {

class MtcSource final : public TimeSource {
  public:
    explicit MtcSource(MtcTrackerRules rules = {}) : tracker_(rules) {}
    const char* name() const override { return "mtc"; }
    SourceReading read(int64_t now_us) override;
    double frame_ms() const override { return sync::frame_ms(tracker_.rate()); }

    // Any thread: queues the timecode messages in `bytes`; true when there
    // was one. A message that finds the queue full is dropped.
    bool take(const uint8_t* bytes, size_t size);

  private:
    static constexpr int32_t kSlots = 256;

    MtcTracker tracker_;
    MtcMessage messages_[kSlots] = {};
    std::atomic<int32_t> read_index_{0};
    std::atomic<int32_t> write_index_{0};
    std::atomic_flag producer_busy_;  // producers take turns; clear at construction
};

// The MIDI queue's hook for system messages; `user` is the MtcSource.
bool take_mtc_bytes(void* user, const uint8_t* bytes, size_t size);

}  // namespace quild::sync
