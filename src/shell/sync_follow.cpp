#include "shell/sync_follow.h"

#include <algorithm>
#include <cmath>

#include "shell/seek.h"
#include "shell/shell.h"
#include "show/engine.h"

namespace quild {

namespace {

// Moves the clock's base so that the show reads `show_ms` at clock reading `now`.
void set_show_time(ClockState& clock, uint32_t now, double show_ms) {
    const int32_t want = int32_t(std::lround(show_ms));
    clock.clock_base = now - uint32_t(want - clock.start_offset);
}

// The show time at local time `now_us`, with the clock reading `now`: the
// clock counts whole milliseconds of CLOCK_MONOTONIC, so the part of a
// millisecond since it last moved is added when the two agree.
double show_time_now(const ClockState& clock, uint32_t now, int64_t now_us) {
    const double show_ms = double(show_time_at(clock, now));
    if (uint32_t(now_us / 1000) != now) return show_ms;
    return show_ms + double(now_us % 1000) / 1000.0;
}

void lead_followers(Engine& engine, platform::Platform& platform, const SyncFollow& follow) {
    const ClockState& clock = engine.clock;
    if (!clock.started) return;
    const uint32_t now = platform.clock().time_ms();
    const int64_t now_us = sync::monotonic_us();
    engine.sync = follow.lead->lead(now_us, show_time_now(clock, now, now_us), true);
}

}  // namespace

int32_t follow_source(Engine& engine, platform::Platform& platform, SyncFollow& follow,
                      SeekCache& cache) {
    if (follow.lead != nullptr) lead_followers(engine, platform, follow);
    if (follow.source == nullptr) return -1;
    ClockState& clock = engine.clock;
    // A virtual clock is followed between frames, for the frame it delivers next.
    const bool virtual_clock = platform.clock().virtual_fps() > 0;
    uint32_t now = 0;
    if (!virtual_clock || !platform.clock().virtual_time_after(1, now))
        now = platform.clock().time_ms();
    const sync::SourceReading reading = follow.source->read(sync::monotonic_us());
    engine.sync.source = follow.source->name();
    engine.sync.state = reading.state;
    engine.sync.peers = follow.source->peers();
    engine.sync.note = reading.note;
    // The first timeline frame starts the show's clock; follow from there on.
    if (!clock.started) return -1;
    // First step: from the clock reading of the frame presented last.
    if (!follow.stepped)
        follow.last_now = clock.clock_base + uint32_t(clock.show_time - clock.start_offset);
    const uint32_t elapsed = now - follow.last_now;
    follow.stepped = true;
    follow.last_now = now;

    sync::ChaseRules rules;
    rules.frame_ms = follow.source->frame_ms();
    rules.offset_ms = follow.offset_ms;
    const double show_ms = double(show_time_at(clock, now));
    const sync::ChaseStep step = sync::chase(rules, reading, show_ms);
    engine.sync.offset_ms = step.error_ms;
    if (engine.frame_clock && !virtual_clock) engine.frame_clock->latch(now);
    switch (step.move) {
        case sync::ChaseMove::Wait:
            clock.clock_base += elapsed;
            follow.carry_ms = 0.0;
            return -1;
        case sync::ChaseMove::Run: {
            const double ahead = double(elapsed) * (step.rate - 1.0) + follow.carry_ms;
            const double whole = std::trunc(ahead);
            follow.carry_ms = ahead - whole;
            clock.clock_base -= uint32_t(int32_t(whole));
            return -1;
        }
        case sync::ChaseMove::Seek:
            break;
    }
    const int32_t target =
        std::max<int32_t>(int32_t(std::lround(step.target_ms)), clock.start_offset);
    const SeekReport report = seek_show(engine, platform, target, &cache);
    if (!report.ok) return -1;
    follow.carry_ms = 0.0;
    if (virtual_clock) {
        // The seek stopped just before the frame the clock delivers next.
        platform.clock().virtual_time_after(1, follow.last_now);
        return report.next_show_time;
    }
    // The source moved on while the show replayed: the next frame takes the
    // source's time now, as a frame after a slow one would. A source that
    // stands (a locate) leaves the show on the target itself.
    const uint32_t after = platform.clock().time_ms();
    const sync::SourceReading again = follow.source->read(sync::monotonic_us());
    const double placed = again.state == sync::SyncState::Locked
                              ? std::max(again.time_ms + follow.offset_ms, double(target))
                              : double(target);
    set_show_time(clock, after, placed);
    if (engine.frame_clock) engine.frame_clock->latch(after);
    follow.last_now = after;
    return show_time_at(clock, after);
}

void tell_show_length(const Engine& engine, SyncFollow& follow) {
    const int32_t length = std::max(engine.clock.end_time, 0);
    if (follow.source != nullptr) follow.source->set_show_length(length);
    if (follow.lead != nullptr) follow.lead->set_show_length(length);
}

}  // namespace quild
