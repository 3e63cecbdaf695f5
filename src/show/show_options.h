// How the shell runs one show: the settings of the run that the show builder
// made from the command line, and what its features hand the main loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "sync/show_lead.h"
#include "sync/time_source.h"

namespace quild {

class FeatureRun;

struct ShowOptions {
    std::string soundtrack = "brimwhistle.mp3";  // the mp3 played beside the pack
    int32_t preferred_depth = 32;                // display depth asked for first: 32, 24 or 16
    uint64_t max_frames = 0;                     // stop after this many frames; 0: no limit
    // Show time (ms) the timeline begins at; -1: the score's "start" entry. The
    // first timeline frame presented is the one a run from the start presents
    // at the first frame time at or after it, and every frame from there is
    // that run's frame.
    int32_t start_time = -1;
    // Show time (ms) at which the run ends, as at an "end" entry; -1: the
    // score's "end" entry.
    int32_t stop_time = -1;
    // At the end the show begins again from its "start" entry, as fresh.
    bool loop = false;
    // Where seek snapshots of this show are kept between runs; empty: memory only.
    std::string seek_store;
    // When `seek_store` is empty and this is above 0, snapshots are kept in
    // the pack's own folder of the user's cache, for frames at this rate.
    int32_t seek_store_fps = 0;
    // What else decides the frames besides the pack and the build (a map's
    // sound rules and the soundtrack they hear); 0: nothing. Snapshots on
    // disk are kept apart for each value.
    uint64_t seek_store_variant = 0;
    // Keys jump through the show and loop a marked section (see rehearsal.h).
    bool rehearse = false;
    std::string score_file;  // a score text file played instead of the pack's quild\run.txt
    // An external time source the show follows (not owned), or null: the
    // show runs on the platform's own clock.
    sync::TimeSource* sync_source = nullptr;
    // Other machines that follow this show (not owned), or null.
    sync::ShowLead* sync_lead = nullptr;
    double sync_offset_ms = 0.0;  // added to the source's time
    // The run's started features (not owned), told of every presented
    // timeline frame.
    std::span<FeatureRun* const> features;
};

}  // namespace quild
