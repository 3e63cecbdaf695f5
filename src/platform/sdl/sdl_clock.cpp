/*
 * A frame timer on SDL's timer thread pushes a registered user event carrying the timer id, at
 * most one at a time. get_message waits on SDL's queue, and translate turns each event into a
 * shell Message: timer ticks, input (offered to the input driver first), focus, close, and render
 * resets that mark the display lost. A destroyed window is reported once as Destroy, and after
 * post_quit no message is returned.
 */
#include "platform/sdl/sdl_clock.h"

#include <chrono>

namespace quild::platform {

uint32_t SdlClock::timer_tick(uint32_t interval, void* self_ptr) {
    auto* self = static_cast<SdlClock*>(self_ptr);
    // The exchange sets the flag and returns its old value, so a tick while an event still waits
    // pushes nothing; a failed push clears the flag so the next tick tries again.
    if (!self->timer_pending_.exchange(true)) {
        SDL_Event event{};
        event.type = self->timer_event_;
        event.user.code = static_cast<int32_t>(self->timer_id_);
        if (SDL_PushEvent(&event) != 1) self->timer_pending_.store(false);
    }
    // Returning the same interval keeps the SDL timer repeating at that period.
    return interval;
}

bool SdlClock::set_timer(uint32_t id, uint32_t period_ms) {
    if (!display_.video_started() || period_ms == 0) return false;
    if (timer_event_ == 0) {
        timer_event_ = SDL_RegisterEvents(1);
        // SDL_RegisterEvents returns (Uint32)-1 when no types are left; the type is registered
        // once and kept for later timers.
        if (timer_event_ == static_cast<uint32_t>(-1)) timer_event_ = 0;
        if (timer_event_ == 0) return false;
    }
    stop_timer();
    timer_id_ = id;
    timer_ = SDL_AddTimer(period_ms, &SdlClock::timer_tick, this);
    return timer_ != 0;
}

void SdlClock::stop_timer() {
    if (timer_ != 0) SDL_RemoveTimer(timer_);
    timer_ = 0;
}

// The window is gone (closed, or the session ends): no more frames, and the
// shell hears of it as a Destroy message.
void SdlClock::window_closed(Message& msg) {
    stop_timer();
    display_.destroy_window();
    display_.take_destroyed();
    msg.kind = MessageKind::Destroy;
}

void SdlClock::translate(const SDL_Event& event, Message& msg) {
    msg = Message{};
    if (timer_event_ != 0 && event.type == timer_event_) {
        // Clearing the flag here lets the timer thread push the next tick only once this one has
        // been taken.
        timer_pending_.store(false);
        msg.kind = MessageKind::Timer;
        msg.param = static_cast<uint32_t>(event.user.code);
        return;
    }
    if (input_.translate(event, msg)) return;
    switch (event.type) {
        case SDL_QUIT:
            // A terminal interrupt or a session logout: end the show the way
            // a destroyed window does.
            window_closed(msg);
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            display_.mark_lost();
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    // A close that does not end the show becomes a close system command for the
                    // shell to decide on.
                    if (!display_.closes_show(event.window.windowID)) {
                        msg.kind = MessageKind::SysCommand;
                        msg.param = kScClose;
                        return;
                    }
                    window_closed(msg);
                    return;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    msg.kind = MessageKind::Activate;
                    msg.param = 1;
                    return;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    msg.kind = MessageKind::NcActivate;
                    msg.param = 0;
                    return;
                case SDL_WINDOWEVENT_ENTER:
                    msg.kind = MessageKind::SetCursor;
                    return;
                default:
                    return;
            }
        default:
            return;
    }
}

bool SdlClock::get_message(Message& msg) {
    if (quit_posted_) return false;
    // Checked before waiting, so a destroy is reported even with no event queued; take_destroyed
    // clears the flag so it is reported once.
    if (display_.take_destroyed()) {
        stop_timer();
        msg = Message{MessageKind::Destroy, 0};
        return true;
    }
    if (!display_.video_started()) return false;
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) return false;
    translate(event, msg);
    return true;
}

void SdlClock::post_quit(int32_t) {
    quit_posted_ = true;
    stop_timer();
}

uint32_t SdlClock::time_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Milliseconds in 32 bits wrap after about 49.7 days.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace quild::platform
