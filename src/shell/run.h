// The whole run of a show on one platform: display set-up, start, splash loop,
// init, MIDI and soundtrack, main loop, shutdown.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "sync/show_lead.h"
#include "sync/time_source.h"
#include "sync/timecode_out.h"

namespace quild {

struct Engine;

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
    // Keys jump through the show and loop a marked section (see rehearsal.h).
    bool rehearse = false;
    std::string score_file;  // a score text file played instead of the pack's quild\run.txt
    // An external time source the show follows (not owned), or null: the
    // show runs on the platform's own clock.
    sync::TimeSource* sync_source = nullptr;
    // Other machines that follow this show (not owned), or null.
    sync::ShowLead* sync_lead = nullptr;
    double sync_offset_ms = 0.0;    // added to the source's time
    std::FILE* sync_log = nullptr;  // one line per presented frame, or null
    // Where the show's time goes out as timecode (not owned; null: unused).
    std::array<sync::TimecodeOut*, 2> timecode_outs{};
};

// Runs the show with `engine.pack.path` as the data pack. Returns the exit
// status: 0 after a normal end; 1 when the display cannot be set up, a load
// fails ("quild: <first error>" on stderr), the start time lies after the end
// or the audio cannot start.
int run_show(Engine& engine, platform::Platform& platform, const ShowOptions& options);

// Loads everything a show loads, without a display or frames: the pack's
// directory, the score, every enabled effect's images and mesh, the colour
// table and the fader maps. Goes on after a failure as far as it can (not past
// an unreadable pack), so that `engine.status.errors` holds every problem.
// `score_file`, when given, is loaded instead of the pack's score.
void load_show(Engine& engine, const std::string& score_file = {});

}  // namespace quild
