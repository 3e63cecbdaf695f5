// The headless backend: a memory display, a virtual clock, no sound.
//
// Used by the tests and by offline rendering: with the virtual clock a show
// presents the same frames on every run and machine. The drivers are small
// parts (memory_display, virtual_clock, scripted_midi, logged_audio, and an
// input driver that only notes the pointer) sharing one call log; this class
// owns them and gathers what tests control and look at. With `log_calls` set,
// every driver call is appended to `log()` as a short text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/call_log.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_options.h"
#include "platform/headless/logged_audio.h"
#include "platform/headless/memory_display.h"
#include "platform/headless/scripted_midi.h"
#include "platform/headless/virtual_clock.h"
#include "platform/platform.h"

namespace quild::platform {

// Notes the pointer being hidden; keys and the mouse are injected as messages.
class NotedInput final : public Input {
  public:
    explicit NotedInput(CallLog& log) : log_(log) {}
    void hide_cursor() override { log_.note("hide_cursor"); }

  private:
    CallLog& log_;
};

class HeadlessPlatform : public Platform {
  public:
    explicit HeadlessPlatform(HeadlessOptions options = {});

    // ---- test controls
    // Delivers `msg` before timer message number `before_timer` (0-based);
    // by default before the next timer message.
    void inject(Message msg) { clock_.inject(msg, clock_.timers_delivered()); }
    void inject(Message msg, uint64_t before_timer) { clock_.inject(msg, before_timer); }
    // Moves the virtual clock on by `ms` (a stall between two frames).
    void advance_clock(uint32_t ms) { clock_.advance(ms); }
    // Feeds one raw MIDI message to the callback of an open, started device.
    // Safe to call from another thread.
    void send_midi(uint32_t device, const uint8_t* bytes, uint32_t length) {
        midi_.send(device, bytes, length);
    }

    // ---- what happened
    const std::vector<std::string>& log() const { return log_.lines; }
    const std::vector<uint8_t>& back_buffer() const { return display_.back_buffer(); }
    std::vector<uint8_t>& back_buffer() { return display_.back_buffer(); }
    int32_t depth() const { return display_.depth(); }
    const OutputPicture& output(int32_t index) const { return display_.output(index); }
    int32_t pitch() const { return display_.pitch(); }
    uint64_t timers_delivered() const { return clock_.timers_delivered(); }
    uint64_t frames_presented() const { return display_.frames_presented(); }
    uint64_t restores() const { return display_.restores(); }
    bool sink_failed() const { return display_.output_failed(); }
    const std::string& last_message_box() const { return display_.last_message_box(); }
    int32_t quit_code() const { return clock_.quit_code(); }
    uint32_t audio_position() const { return audio_.position(); }
    bool audio_playing() const { return audio_.playing(); }

  private:
    HeadlessOptions options_;  // the parts keep references to it
    CallLog log_;
    VirtualClock clock_;
    MemoryDisplay display_;
    ScriptedMidi midi_;
    LoggedAudio audio_;
    NotedInput input_;
};

}  // namespace quild::platform
