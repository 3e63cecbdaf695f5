/*
 * Decides what a quiet source becomes. Quiet up to missing_us changes nothing. Past that, a LOCKED
 * source turns FREEWHEEL, and a LOCKED or FREEWHEEL source turns HOLD once quiet also passes
 * freewheel_us.
 */
#include "sync/quiet.h"

namespace quild::sync {

SyncState after_quiet(SyncState state, int64_t quiet_us, int64_t missing_us, int64_t freewheel_us) {
    if (quiet_us <= missing_us) return state;
    switch (state) {
        case SyncState::Locked:
            // A late reading skips FREEWHEEL: with missing 100000 and freewheel 1000000, quiet of
            // 1200000 gives HOLD at once.
            return quiet_us > missing_us + freewheel_us ? SyncState::Hold : SyncState::Freewheel;
        case SyncState::Locking:
            return SyncState::Stopped;
        case SyncState::Freewheel:
            return quiet_us > missing_us + freewheel_us ? SyncState::Hold : state;
        default:
            return state;
    }
}

}  // namespace quild::sync
