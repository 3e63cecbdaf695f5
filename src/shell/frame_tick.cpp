// The frame step: one pass per frame-timer message.
//
// The first frame only draws the start-up image. Later frames advance the
// timeline clock, let queued MIDI input, variable changes and due score
// entries act, run the mixer, test the end time and present the frame. Input
// acts before the mixer so that it shows in the same frame; the end test runs
// after the mix so that the last frame is still shown.
#include <memory>

#include "events/sequence.h"
#include "mixer/mixer.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "shell/splash.h"
#include "show/controller_echo.h"
#include "show/dispatch.h"
#include "show/engine.h"
#include "show/feedback.h"
#include "show/live_sources.h"
#include "show/show_variables.h"
#include "sync/time_source.h"

namespace quild {

namespace {

constexpr int32_t kTickMs = 20;
// How long a frame on a real clock may take before it is late: most of the
// 10 ms until the next timer message, leaving the rest to mix and present.
constexpr int64_t kFrameBudgetUs = 8000;

// Show time from the millisecond clock, with 32-bit wrap-around arithmetic.
int32_t advance_clock(ClockState& clock, uint32_t now) {
    if (!clock.started) {
        clock.started = true;
        clock.clock_base = now;
    }
    uint32_t elapsed = now - clock.clock_base;
    return static_cast<int32_t>(elapsed + static_cast<uint32_t>(clock.start_offset));
}

// Ends the show once the timeline reaches the end time. The splash frame
// tests it too, with the show time still at 0.
void test_end_time(Engine& engine) {
    const ClockState& clock = engine.clock;
    if (clock.end_time != -1 && clock.show_time >= clock.end_time)
        engine.quit_state = kQuitRequested;
}

}  // namespace

int32_t tick_count(int32_t last_show_time, int32_t show_time) {
    if (last_show_time == -1) return 0;
    return show_time / kTickMs - last_show_time / kTickMs;
}

int32_t show_time_at(const ClockState& clock, uint32_t now) {
    if (!clock.started) return clock.start_offset;
    return static_cast<int32_t>((now - clock.clock_base) +
                                static_cast<uint32_t>(clock.start_offset));
}

void timeline_frame(Engine& engine, uint32_t now) {
    engine.render_target = engine.frame_buffer.data();
    ClockState& clock = engine.clock;
    clock.show_time = advance_clock(clock, now);
    int32_t ticks = tick_count(clock.last_show_time, clock.show_time);
    clock.last_show_time = clock.show_time;
    ++clock.frames;

    clear_applied_events(engine.feedback);
    drain_midi_queue(engine);
    drain_live_events(engine);
    record_variables(engine);
    dispatch_due(engine.sequence, clock.show_time, engine, dispatch_event);
    // Only the low 8 bits of the count reach the effects (the mixer's advance
    // message carries a byte).
    mix_frame(engine.mixer, mixer_frames(engine), static_cast<uint32_t>(ticks));
    test_end_time(engine);
}

void frame_tick(Engine& engine, uint8_t* surface, int32_t display_mode) {
    engine.render_target = engine.frame_buffer.data();
    if (engine.splash_pending) {
        show_splash(engine);
        engine.splash_pending = 0;
        test_end_time(engine);
    } else {
        // The platform's own clock, unless the run gave the engine one.
        if (!engine.frame_clock)
            engine.frame_clock = std::make_unique<sync::ClockSource>(engine.platform->clock());
        // What waits on another thread (a clip's decoder) waits no longer
        // than the frame's budget on a real clock, as long as it takes on a
        // virtual one.
        const bool real_clock = engine.platform->clock().virtual_fps() == 0;
        engine.frame_deadline_us = real_clock ? sync::monotonic_us() + kFrameBudgetUs : 0;
        timeline_frame(engine, engine.frame_clock->now_ms());
        engine.frame_deadline_us = 0;
        send_feedback(engine);
        if (engine.controller_echo.count > 0) echo_controllers(engine, engine.platform->midi());
    }
    present_frame(engine.frame_buffer.data(), surface, display_mode, engine.surface_pitch);
}

}  // namespace quild
