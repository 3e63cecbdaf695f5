// The headless clock: a virtual clock and a message loop without waiting.
//
// Every get_message returns the next timer message (one pending at most)
// unless other messages wait; each timer message advances the clock so that
// timer n is delivered at clock_start + n * 1000 / fps ms. Tests place
// messages before a given timer message and stall the clock.
//
// With `realtime` set the same loop runs on the steady clock instead: each
// timer message waits until its period is due (a late one is not made up
// for), time_ms() reads the steady clock and the clock says it is not
// virtual, as a display's real clock does.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/clock.h"
#include "platform/headless/call_log.h"
#include "platform/headless/headless_options.h"

namespace quild::platform {

class VirtualClock final : public Clock {
  public:
    VirtualClock(const HeadlessOptions& options, CallLog& log);

    bool set_timer(uint32_t id, uint32_t period_ms) override;
    bool get_message(Message& msg) override;
    void post_quit(int32_t code) override;
    uint32_t time_ms() override;
    int32_t virtual_fps() const override;
    bool virtual_time_after(uint64_t count, uint32_t& ms) override;
    void skip_timer_messages(uint64_t count) override;

    // Delivers `msg` before timer message number `before_timer` (0-based).
    void inject(Message msg, uint64_t before_timer);
    // Moves the clock on by `ms` (a stall between two frames).
    void advance(uint32_t ms) { extra_ms_ += ms; }
    // The display's window is gone: the timer stops and Destroy comes next.
    void window_destroyed();
    // The display's frames cannot go anywhere any more: the loop ends.
    void output_failed() { output_failed_ = true; }

    uint64_t timers_delivered() const { return timers_delivered_; }
    int32_t quit_code() const { return quit_code_; }

  private:
    void wait_for_period();

    struct Pending {
        uint64_t before_timer;
        Message msg;
    };

    const HeadlessOptions& options_;
    CallLog& log_;
    int32_t fps_;
    std::deque<Pending> pending_;
    bool timer_set_ = false;
    bool quit_posted_ = false;
    bool output_failed_ = false;
    int32_t quit_code_ = 0;
    uint64_t timers_delivered_ = 0;
    uint32_t extra_ms_ = 0;     // advance() total
    uint64_t next_due_ms_ = 0;  // realtime: when the next timer message is due
};

}  // namespace quild::platform
