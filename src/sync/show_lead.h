// A show that leads other machines: each frame the leader is told where this
// show stands, and says how the session it leads stands for the overlay.
#pragma once

#include <cstdint>

#include "sync/sync_state.h"

namespace quild::sync {

class ShowLead {
  public:
    virtual ~ShowLead() = default;
    // The show's length in milliseconds (0: no known end), once it is known.
    virtual void set_show_length(int32_t length_ms) = 0;
    // The show stands at `show_ms` at local time `now_us` (CLOCK_MONOTONIC
    // microseconds) and plays or stands still.
    virtual SyncStatus lead(int64_t now_us, double show_ms, bool playing) = 0;
};

}  // namespace quild::sync
