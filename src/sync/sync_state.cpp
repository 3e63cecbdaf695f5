/*
 * Gives each sync state the capitalised name the overlay and the sync log print.
 */
#include "sync/sync_state.h"

namespace quild::sync {

const char* state_name(SyncState state) {
    switch (state) {
        case SyncState::Stopped:
            return "STOPPED";
        case SyncState::Locking:
            return "LOCKING";
        case SyncState::Locked:
            return "LOCKED";
        case SyncState::Freewheel:
            return "FREEWHEEL";
        case SyncState::Hold:
            return "HOLD";
    }
    // Reached only for a byte outside the five enumerators, such as a cast value.
    return "?";
}

}  // namespace quild::sync
