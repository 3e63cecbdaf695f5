// Following an external time source in a running show.
//
// For each frame the follower reads the source and applies the chaser's
// step to the show's clock: it stands still (the clock's base moves with
// the clock), runs a little fast or slow (the base moves by the fraction), or
// seeks through the snapshots and then lines the clock up with the source.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "sync/chaser.h"
#include "sync/show_lead.h"
#include "sync/time_source.h"

namespace quild {

struct Engine;
struct SeekCache;

struct SyncFollow {
    sync::TimeSource* source = nullptr;  // external source, or null: the show's own clock
    sync::ShowLead* lead = nullptr;      // machines that follow this show, or null
    double offset_ms = 0.0;              // --sync-offset
    // The clock reading of the previous step and the part of a millisecond
    // of trim not yet applied.
    bool stepped = false;
    uint32_t last_now = 0;
    double carry_ms = 0.0;
};

// Reads the source and moves the show after it, for the next frame: on a real
// clock just before that frame, on a virtual one right after the frame before.
// A show that leads tells its followers where it stands instead.
// Returns the show time a seek moved to (the soundtrack goes there too), or -1.
int32_t follow_source(Engine& engine, platform::Platform& platform, SyncFollow& follow,
                      SeekCache& cache);

// Tells the source or the leader the show's length, once the score and --end
// have set it.
void tell_show_length(const Engine& engine, SyncFollow& follow);

}  // namespace quild
