// The SDL clock: the steady clock, a frame timer on SDL's timer thread, and
// the message loop over SDL's event queue.
//
// The timer posts one timer event only when none is waiting, so frames never
// pile up behind a slow one. Window events become window messages here; key
// and mouse events are the input driver's.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_input.h"

namespace quild::platform {

class SdlClock final : public Clock {
  public:
    SdlClock(SdlDisplay& display, SdlInput& input) : display_(display), input_(input) {}
    ~SdlClock() override { stop_timer(); }
    SdlClock(const SdlClock&) = delete;
    SdlClock& operator=(const SdlClock&) = delete;

    bool set_timer(uint32_t id, uint32_t period_ms) override;
    bool get_message(Message& msg) override;
    void post_quit(int32_t code) override;
    uint32_t time_ms() override;

  private:
    static uint32_t timer_tick(uint32_t interval, void* self);
    void stop_timer();
    void translate(const SDL_Event& event, Message& msg);
    void window_closed(Message& msg);

    SdlDisplay& display_;
    SdlInput& input_;
    uint32_t timer_event_ = 0;  // registered SDL event type; 0: none
    SDL_TimerID timer_ = 0;
    uint32_t timer_id_ = 0;
    std::atomic<bool> timer_pending_{false};
    bool quit_posted_ = false;
};

}  // namespace quild::platform
