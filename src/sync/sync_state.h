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

// "STOPPED", "LOCKING", "LOCKED", "FREEWHEEL" or "HOLD".
const char* state_name(SyncState state);

}  // namespace quild::sync
