// Where a time source stands, as the overlay and the sync log name it.
#pragma once

#include <cstdint>

namespace quild::sync {

enum class SyncState : uint8_t {
    Stopped,    // nothing heard yet: the show waits
    Locking,    // the source is heard but not yet trusted
    Locked,     // the show follows the source
    Freewheel,  // the source went quiet: the show runs on from where it was
    Hold,       // quiet for longer than the freewheel time: the show stands
};

// How the show stands against the source it follows, for the overlay.
struct SyncStatus {
    const char* source = nullptr;  // the source's name; null: the show's own clock
    SyncState state = SyncState::Locked;
    double offset_ms = 0.0;      // the source's time (offset applied) minus the show's
    int32_t peers = -1;          // other machines in the source's session; -1: no session
    const char* note = nullptr;  // the source's note on how it counts, or null
};

// "STOPPED", "LOCKING", "LOCKED", "FREEWHEEL" or "HOLD".
const char* state_name(SyncState state);

}  // namespace quild::sync
