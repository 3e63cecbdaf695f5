// What a timecode source becomes when it goes quiet, the same for every
// timecode (LTC, MIDI timecode): LOCKED turns FREEWHEEL once `missing_us`
// passes without a frame, FREEWHEEL turns HOLD `freewheel_us` later, and a
// source still LOCKING falls back to STOPPED.
#pragma once

#include <cstdint>

#include "sync/sync_state.h"

namespace quild::sync {

SyncState after_quiet(SyncState state, int64_t quiet_us, int64_t missing_us, int64_t freewheel_us);

}  // namespace quild::sync
