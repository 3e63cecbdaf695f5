/*
 * Turns key presses into pending jumps and loop marks, then carries them out between frames.
 * rehearsal_key only records a target in jump_to or sets the loop marks. rehearse runs after every
 * dispatched message: it collects finished snapshots from the packer, turns reaching loop_to into
 * a jump just after loop_from, and otherwise submits a due snapshot. A jump waits for the packer
 * to go idle before seek_show and returns the landing time so the caller can move the soundtrack.
 */
#include "shell/rehearsal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "show/engine.h"

namespace quild {
namespace {

constexpr int32_t kStepMs = 10'000;
constexpr int32_t kLongStepMs = 60'000;

std::string clock_text(int32_t ms) {
    char text[32];
    // For example, 75,250 ms prints as "1:15.250".
    std::snprintf(text, sizeof text, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

// The show time a jump may go to: from the start to just before the end.
int32_t within_show(const ClockState& clock, int32_t t) {
    // An end_time of -1 means no end; the max keeps clamp's upper bound at or above the lower one.
    // With start 5,000 and end 60,000, a target of 70,000 becomes 59,999.
    const int32_t last = clock.end_time >= 0 ? clock.end_time - 1 : INT32_MAX;
    return std::clamp(t, clock.start_offset, std::max(clock.start_offset, last));
}

}  // namespace

bool rehearsal_key(Engine& engine, Rehearsal& rehearsal, const platform::Message& msg) {
    if (msg.kind != platform::MessageKind::KeyDown) return false;
    const ClockState& clock = engine.clock;
    // Before the clock starts, steps count from the start offset.
    const int32_t now = clock.started ? clock.show_time : clock.start_offset;
    const int32_t step = (msg.modifiers & platform::kModShift) ? kLongStepMs : kStepMs;
    switch (msg.param) {
        case platform::kKeyLeft:
            rehearsal.jump_to = within_show(clock, now - step);
            return true;
        case platform::kKeyRight:
            rehearsal.jump_to = within_show(clock, now + step);
            return true;
        case platform::kKeyHome:
            rehearsal.jump_to = clock.start_offset;
            return true;
        case platform::kKeyLeftBracket:
            // Auto-repeat, and a clock that has not started, are swallowed without setting a mark.
            if (msg.repeat || !clock.started) return true;
            // The mark keeps the state of this very frame; a loop returns to it.
            rehearsal.loop_from = now;
            // A new start mark turns off any running loop until ] is pressed again.
            rehearsal.loop_to = -1;
            rehearsal.packer.submit(engine, false);
            std::fprintf(stderr, "quild: loop from %s\n", clock_text(now).c_str());
            return true;
        case platform::kKeyRightBracket:
            // An end mark at or before the start mark is ignored.
            if (msg.repeat || rehearsal.loop_from < 0 || now <= rehearsal.loop_from) return true;
            rehearsal.loop_to = now;
            std::fprintf(stderr, "quild: looping %s to %s\n",
                         clock_text(rehearsal.loop_from).c_str(), clock_text(now).c_str());
            return true;
        case platform::kKeyBackspace:
            if (rehearsal.loop_to >= 0) std::fprintf(stderr, "quild: loop off\n");
            rehearsal.loop_from = rehearsal.loop_to = -1;
            return true;
        default:
            return false;
    }
}

int32_t rehearse(Engine& engine, platform::Platform& platform, Rehearsal& rehearsal) {
    SeekCache& cache = *rehearsal.cache;
    const ClockState& clock = engine.clock;
    rehearsal.packer.collect(cache);
    // A jump asked for by a key takes precedence over looping back.
    if (rehearsal.loop_to >= 0 && clock.show_time >= rehearsal.loop_to && rehearsal.jump_to < 0) {
        // Just after the mark, so that the mark's own snapshot is the one used.
        rehearsal.jump_to = rehearsal.loop_from + 1;
    }
    if (rehearsal.jump_to < 0) {
        // At most one snapshot is packed at a time, and none while plugins keep history.
        if (clock.started && !rehearsal.packer.busy() && seek_point_due(cache, clock) &&
            !plugins_keep_history(engine.mixer))
            rehearsal.packer.submit(engine, cache.history_on_grid);
        return -1;
    }
    const int32_t target = rehearsal.jump_to;
    // Cleared before seeking, so a failed seek is not retried on every frame.
    rehearsal.jump_to = -1;
    // A snapshot still being packed may be the one the jump needs.
    while (rehearsal.packer.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rehearsal.packer.collect(cache);
    const auto began = std::chrono::steady_clock::now();
    const SeekReport report = seek_show(engine, platform, target, &cache);
    if (!report.ok) {
        std::fprintf(stderr, "quild: cannot jump to %s\n", clock_text(target).c_str());
        return -1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Loop passes go back silently; only other jumps print where they landed and how long the seek
    // took.
    if (target != rehearsal.loop_from + 1 || rehearsal.loop_to < 0)
        std::fprintf(stderr, "quild: at %s (%.2f s)\n", clock_text(report.next_show_time).c_str(),
                     seconds);
    // Frames from here on are played in real time again.
    cache.history_on_grid = false;
    return report.next_show_time;
}

}  // namespace quild
