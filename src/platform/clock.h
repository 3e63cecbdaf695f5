// The clock driver: the millisecond clock, the frame timer and the message
// loop that the timer paces.
//
// The shell sets one timer (kFrameTimerId, every 10 ms) and then takes
// messages one at a time: timer messages, window messages and the input
// driver's key and mouse messages, in the order they happened. A timer
// message is never queued behind another one: while one waits, further ticks
// are dropped, so frames never pile up behind a slow one.
//
// Clocks come in kinds: a free-running clock (a real machine's steady clock
// and a timer thread), a virtual clock that moves only with the timer
// messages it hands out (headless: every run is the same), and an external
// one that reads another source's time while the backend's loop still waits
// for the timer. Only a virtual clock answers the three virtual_* calls, which
// let a seek run frames on the times their timer messages would carry without
// delivering them.
#pragma once

#include <cstdint>

#include "platform/message.h"

namespace quild::platform {

class Clock {
  public:
    virtual ~Clock() = default;

    // Starts timer `id`: a Timer message with param `id` every `period_ms`.
    virtual bool set_timer(uint32_t id, uint32_t period_ms) = 0;  // "SetTimer for FPS FAILED"
    // Waits for the next message; false once the quit message was posted.
    virtual bool get_message(Message& msg) = 0;
    virtual void post_quit(int32_t code) = 0;
    // Milliseconds, wrapping at 2^32.
    virtual uint32_t time_ms() = 0;

    // ---- a virtual clock; a real one answers 0 / false and ignores skips.
    // Frame-timer messages per second of the virtual clock, or 0.
    virtual int32_t virtual_fps() const { return 0; }
    // The time_ms() the clock will read once `count` more frame-timer messages
    // have been delivered.
    virtual bool virtual_time_after(uint64_t count, uint32_t& ms) {
        (void)count;
        (void)ms;
        return false;
    }
    // Moves the virtual clock on by `count` frame-timer messages that are never
    // delivered (the frames a seek ran itself).
    virtual void skip_timer_messages(uint64_t count) { (void)count; }
};

}  // namespace quild::platform
