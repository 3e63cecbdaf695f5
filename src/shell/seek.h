// Exact seeking: bringing a show to any point of its timeline as if it had
// played there from its "start" entry.
//
// Every effect, the decks, the generator and the recorder depend on the whole
// history of the show, so a seek replays it: timeline frames run on a clock of
// their own (the virtual clock's own times on the headless platform, a 10 ms
// grid on a real clock) and are not presented. Snapshots of the show state
// (see show/show_state.h) taken every few seconds of show time let a later seek
// start from the nearest one instead of from the beginning; they are kept in
// memory and, when a store directory is given, on disk for later runs of the
// same show on the same build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quild {

struct Engine;

// One snapshot: the show state right after a timeline frame.
struct SeekPoint {
    int32_t show_time = 0;        // show time of that frame
    uint64_t frames = 0;          // timeline frames run up to and including it
    bool on_grid = true;          // taken on the seek clock (stored on disk only then)
    std::vector<uint8_t> packed;  // compressed show state; empty until read from `file`
    std::string file;             // where it is stored, or empty
};

struct SeekCache {
    std::string directory;          // snapshots on disk; empty: memory only
    int32_t interval_ms = 4000;     // show time between two snapshots
    std::vector<SeekPoint> points;  // by show time
    SeekPoint start;                // the show before its first timeline frame
    bool has_start = false;
    bool listed = false;          // the directory's snapshots are in `points`
    bool history_on_grid = true;  // every frame so far ran on the seek clock
    std::string error;            // the last store failure, for a warning
};

struct SeekReport {
    bool ok = false;
    int32_t next_show_time = 0;  // show time of the first frame after the seek
    int32_t restored_from = -1;  // show time of the snapshot used, or -1
    uint64_t frames_run = 0;     // frames replayed
};

// Moves the show to just before the first timeline frame whose show time is
// at or after `target`. The clock is set so that the next frame (delivered by
// the platform as usual) is that frame. On a virtual clock the seek can only
// go forward from where the show stands. `cache` may be null.
SeekReport seek_show(Engine& engine, platform::Platform& platform, int32_t target,
                     SeekCache* cache);

struct ClockState;

// True when the show stands in an interval of show time that has no snapshot
// yet (one per `interval_ms`, counted from the "start" entry).
bool seek_point_due(const SeekCache& cache, const ClockState& clock);

// Takes a snapshot of the show as it stands and keeps it in the cache (and in
// its directory when every frame so far ran on the seek clock).
void keep_seek_point(Engine& engine, SeekCache& cache);
// Keeps the show as it stands before its first timeline frame, for jumps back
// and loops.
void keep_start_point(Engine& engine, SeekCache& cache);
// Puts the show back to its state before the first timeline frame (a real
// clock; a virtual one keeps running forward and the show starts anew on it).
bool restore_start_point(Engine& engine, SeekCache& cache);
// The show starts again from its "start" entry as at its first start, except
// that what the recorder inserted into the score stays there (fired).
bool restart_show(Engine& engine, SeekCache& cache);

// The directory for snapshots of the show in `pack_path` (or, when there is no
// pack file, the loose folder beside it) played at `grid_fps` frames per
// second by this build, with `variant` for what else decides its frames (0:
// nothing): under $XDG_CACHE_HOME/quild (or ~/.cache/quild). Empty when no
// such place can be found.
std::string seek_store_directory(const std::string& pack_path, int32_t grid_fps,
                                 uint64_t variant = 0);

}  // namespace quild
