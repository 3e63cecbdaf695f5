#include "shell/seek.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/state_archive.h"
#include "events/sequence.h"
#include "shell/seek_store.h"
#include "shell/shell.h"
#include "shell/stop_signal.h"
#include "show/engine.h"
#include "show/show_state.h"

namespace quild {
namespace {

constexpr uint32_t kGridStepMs = 10;  // the seek clock on a real clock: the 10 ms frame timer

bool take_point(Engine& engine, SeekPoint& point) {
    point.show_time = engine.clock.show_time;
    point.frames = engine.clock.frames;
    point.file.clear();
    return pack_snapshot(save_show_state(engine), point.packed);
}

// The raw show state of `point`, from memory or from its file. False with
// what is wrong with it in `why`; the engine is not touched.
bool unpack_point(const SeekPoint& point, std::vector<uint8_t>& raw, std::string& why) {
    if (!point.packed.empty()) return unpack_snapshot(point.packed, raw, &why);
    SeekPoint stored = point;
    return load_seek_point(stored, why) && unpack_snapshot(stored.packed, raw, &why);
}

// Puts the show state of `point` into the engine. When it cannot, `why` says
// so and the engine is as it was: a restore that stops half way has already
// overwritten part of the state, so the state before it is saved first (in
// `before`, once per seek) and put back.
bool restore_point(Engine& engine, const SeekPoint& point, std::vector<uint8_t>& before,
                   std::string& why) {
    std::vector<uint8_t> raw;
    if (!unpack_point(point, raw, why)) return false;
    if (before.empty()) before = save_show_state(engine);
    if (restore_show_state(engine, raw.data(), raw.size()) &&
        engine.clock.show_time == point.show_time && engine.clock.frames == point.frames)
        return true;
    why = "does not fit this show";
    restore_show_state(engine, before.data(), before.size());
    return false;
}

// Snapshots dropped in one seek, for the one line that reports them.
struct Dropped {
    uint32_t count = 0;
    std::string first;  // the first one's file and what was wrong with it
};

// Forgets a snapshot that cannot be restored and deletes its file, so that no
// later seek trips over it again; the replay stores a sound one in its place.
void drop_point(SeekCache& cache, SeekPoint* point, const std::string& why, Dropped& dropped) {
    const std::string name = point->file.empty() ? "a snapshot in memory" : point->file;
    if (dropped.count++ == 0) dropped.first = name + " (" + why + ")";
    if (!point->file.empty()) {
        std::error_code ignored;
        std::filesystem::remove(point->file, ignored);
    }
    cache.points.erase(cache.points.begin() + (point - cache.points.data()));
}

void report_dropped(const Dropped& dropped) {
    if (dropped.count == 0) return;
    if (dropped.count == 1) {
        std::fprintf(stderr,
                     "quild: warning: removed a damaged seek snapshot, %s; the seek went on "
                     "from an earlier point\n",
                     dropped.first.c_str());
    } else {
        std::fprintf(stderr,
                     "quild: warning: removed %u damaged seek snapshots, the first %s; the "
                     "seek went on from an earlier point\n",
                     dropped.count, dropped.first.c_str());
    }
}

void list_directory(SeekCache& cache) {
    if (cache.listed) return;
    cache.listed = true;
    if (cache.directory.empty()) return;
    for (SeekPoint& stored : list_seek_points(cache.directory)) {
        const bool known =
            std::any_of(cache.points.begin(), cache.points.end(), [&](const SeekPoint& p) {
                return p.show_time == stored.show_time && p.frames == stored.frames;
            });
        if (!known) cache.points.push_back(std::move(stored));
    }
    std::sort(cache.points.begin(), cache.points.end(),
              [](const SeekPoint& a, const SeekPoint& b) { return a.show_time < b.show_time; });
}

// The latest snapshot before `target` that the show can move to: on a virtual
// clock only one that lies ahead of where the show stands.
SeekPoint* best_point(SeekCache& cache, const Engine& engine, int32_t target, bool virtual_clock) {
    SeekPoint* best = nullptr;
    for (SeekPoint& p : cache.points) {
        if (p.show_time >= target) break;
        if (virtual_clock && p.frames < engine.clock.frames) continue;
        best = &p;
    }
    return best;
}

}  // namespace

bool seek_point_due(const SeekCache& cache, const ClockState& clock) {
    if (cache.interval_ms <= 0) return false;
    const int32_t since = clock.show_time - clock.start_offset;
    if (since < cache.interval_ms) return false;
    const int32_t slot = since / cache.interval_ms;
    for (const SeekPoint& p : cache.points) {
        if ((p.show_time - clock.start_offset) / cache.interval_ms == slot) return false;
    }
    return true;
}

void keep_seek_point(Engine& engine, SeekCache& cache) {
    SeekPoint point;
    if (!take_point(engine, point)) return;
    point.on_grid = cache.history_on_grid;
    if (point.on_grid && !cache.directory.empty()) {
        std::string error;
        if (store_seek_point(cache.directory, point, error)) {
            // Read back from the file when needed: a long show's snapshots
            // need not all sit in memory.
            point.packed = std::vector<uint8_t>();
        } else {
            cache.error = error;
            cache.directory.clear();  // one warning, then memory only
        }
    }
    auto at = std::upper_bound(cache.points.begin(), cache.points.end(), point.show_time,
                               [](int32_t t, const SeekPoint& p) { return t < p.show_time; });
    cache.points.insert(at, std::move(point));
}

void keep_start_point(Engine& engine, SeekCache& cache) {
    cache.has_start = take_point(engine, cache.start);
}

bool restore_start_point(Engine& engine, SeekCache& cache) {
    std::vector<uint8_t> before;
    std::string why;
    if (!cache.has_start || !restore_point(engine, cache.start, before, why)) return false;
    cache.history_on_grid = true;
    return true;
}

bool restart_show(Engine& engine, SeekCache& cache) {
    std::vector<uint8_t> score;
    StateArchive saving(score);
    visit_sequence(engine.sequence, saving);
    if (!restore_start_point(engine, cache)) return false;
    StateArchive restoring(score.data(), score.size());
    visit_sequence(engine.sequence, restoring);
    if (!restoring.complete()) return false;
    rewind_sequence(engine.sequence);
    if (engine.clock.start_offset > 0) skip_until(engine.sequence, engine.clock.start_offset);
    return true;
}

SeekReport seek_show(Engine& engine, platform::Platform& platform, int32_t target,
                     SeekCache* cache) {
    SeekReport report;
    ClockState& clock = engine.clock;
    const bool virtual_clock = platform.clock().virtual_fps() > 0;

    // Where the show stands: it can go on from there when that is before the
    // target; a snapshot is better when it lies further on.
    const bool can_continue = !clock.started || clock.last_show_time < target;
    const bool started = clock.started;
    const uint32_t base = clock.clock_base;
    const uint64_t frames_before = clock.frames;
    const int32_t end_time = clock.end_time;  // this run's, whatever run took the snapshot
    // The nearest snapshot that restores; one that does not is dropped and the
    // next earlier one tried, down to no snapshot at all.
    SeekPoint* point = nullptr;
    Dropped dropped;
    std::vector<uint8_t> before;
    while (cache) {
        list_directory(*cache);
        point = best_point(*cache, engine, target, virtual_clock);
        if (point && can_continue && clock.started && point->show_time <= clock.last_show_time)
            point = nullptr;
        std::string why;
        if (!point || restore_point(engine, *point, before, why)) break;
        drop_point(*cache, point, why, dropped);
    }
    report_dropped(dropped);
    if (point) {
        clock.end_time = end_time;
        if (virtual_clock) {
            // The snapshot's frames were never delivered by this platform.
            uint32_t first_base = 0;
            if (!started) platform.clock().virtual_time_after(1, first_base);
            platform.clock().skip_timer_messages(point->frames - frames_before);
            clock.clock_base = started ? base : first_base;
        }
        cache->history_on_grid = point->on_grid;
        report.restored_from = point->show_time;
    } else if (!can_continue) {
        // Behind the show and no snapshot: from the beginning.
        if (virtual_clock || !cache || !restore_start_point(engine, *cache)) return report;
    }

    uint32_t grid_now = 0;
    if (!virtual_clock) {
        grid_now = clock.started
                       ? clock.clock_base + uint32_t(clock.last_show_time - clock.start_offset) +
                             kGridStepMs
                       : platform.clock().time_ms();
    }
    uint32_t now = 0;
    for (;;) {
        if (virtual_clock) {
            platform.clock().virtual_time_after(1, now);
        } else {
            now = grid_now;
        }
        if (show_time_at(clock, now) >= target || engine.quit_state != 0 || stop_signal() != 0)
            break;
        timeline_frame(engine, now, false);
        ++report.frames_run;
        if (virtual_clock) {
            platform.clock().skip_timer_messages(1);
        } else {
            grid_now += kGridStepMs;
        }
        if (cache && seek_point_due(*cache, clock) && !plugins_keep_history(engine.mixer))
            keep_seek_point(engine, *cache);
    }
    report.next_show_time = show_time_at(clock, now);
    // On a real clock the next frame comes one timer period from now: move the
    // clock's base so that now reads as the last frame run, and the next frame
    // gets (about) the show time the seek stopped before.
    if (!virtual_clock && clock.started)
        clock.clock_base += platform.clock().time_ms() - (now - kGridStepMs);
    report.ok = true;
    return report;
}

}  // namespace quild
