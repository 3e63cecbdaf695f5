#include "platform/headless/virtual_clock.h"

#include <chrono>
#include <string>
#include <thread>

namespace quild::platform {

namespace {

uint64_t steady_ms() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

}  // namespace

VirtualClock::VirtualClock(const HeadlessOptions& options, CallLog& log)
    : options_(options), log_(log), fps_(options.fps > 0 ? options.fps : 100) {}

bool VirtualClock::set_timer(uint32_t id, uint32_t period_ms) {
    bool ok = options_.failing_step != SetupStep::SetTimer;
    log_.note("set_timer " + std::to_string(id) + " " + std::to_string(period_ms) +
              (ok ? "" : " refused"));
    timer_set_ = ok;
    return ok;
}

bool VirtualClock::get_message(Message& msg) {
    // Posted messages first, in order, then the quit message, then the timer:
    // the timer message is generated only when nothing else is waiting.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->before_timer <= timers_delivered_) {
            msg = it->msg;
            pending_.erase(it);
            return true;
        }
    }
    if (quit_posted_ || output_failed_) return false;
    if (!timer_set_) {
        // Nothing could ever arrive: a real loop would wait forever.
        if (pending_.empty()) return false;
        timers_delivered_ = pending_.front().before_timer;
        return get_message(msg);
    }
    if (options_.realtime) wait_for_period();
    ++timers_delivered_;
    msg = Message{MessageKind::Timer, kFrameTimerId};
    return true;
}

void VirtualClock::post_quit(int32_t code) {
    log_.note("post_quit " + std::to_string(code));
    quit_posted_ = true;
    quit_code_ = code;
}

// Sleeps until the next timer period is due; a loop that fell behind by more
// than a period starts counting again from now.
void VirtualClock::wait_for_period() {
    const uint64_t period = uint64_t(1000 / fps_ > 0 ? 1000 / fps_ : 1);
    const uint64_t now = steady_ms();
    if (next_due_ms_ == 0 || now > next_due_ms_ + period) next_due_ms_ = now;
    if (next_due_ms_ > now)
        std::this_thread::sleep_for(std::chrono::milliseconds(next_due_ms_ - now));
    next_due_ms_ += period;
}

uint32_t VirtualClock::time_ms() {
    if (options_.realtime) return uint32_t(steady_ms());
    uint32_t ms = 0;
    virtual_time_after(0, ms);
    return ms;
}

int32_t VirtualClock::virtual_fps() const {
    return options_.hide_virtual_clock || options_.realtime ? 0 : fps_;
}

bool VirtualClock::virtual_time_after(uint64_t count, uint32_t& ms) {
    if (options_.realtime) return false;
    uint64_t elapsed = (timers_delivered_ + count) * 1000u / uint64_t(fps_);
    ms = options_.clock_start + uint32_t(elapsed) + extra_ms_;
    return true;
}

void VirtualClock::skip_timer_messages(uint64_t count) {
    if (options_.realtime) return;
    timers_delivered_ += count;
}

void VirtualClock::inject(Message msg, uint64_t before_timer) {
    // Keep the queue ordered by delivery point; equal points keep injection order.
    auto it = pending_.begin();
    while (it != pending_.end() && it->before_timer <= before_timer) ++it;
    pending_.insert(it, {before_timer, msg});
}

void VirtualClock::window_destroyed() {
    timer_set_ = false;
    pending_.push_front({0, Message{MessageKind::Destroy, 0}});
}

}  // namespace quild::platform
