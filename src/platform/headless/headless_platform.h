// The headless backend: a memory display, a virtual clock and no sound.
//
// Used by the tests and by offline rendering. Every `get_message` returns the
// next timer message (one pending at most) unless messages were injected; each
// timer message advances the virtual clock so that timer n is delivered at
// clock_start + n * 1000 / fps ms. The back buffer lives in memory at the
// chosen depth and every flip hands it to the frame sink.
//
// Everything succeeds unless a hook in HeadlessOptions says otherwise, so tests
// can refuse display modes or set-up steps, fail locks, lose the surface or
// refuse the timer. With `log_calls` set, every platform call is appended to
// `log()` as a short text ("set_display_mode 24", "audio_position 2116800").
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/frame_sink.h"
#include "platform/platform.h"

namespace quild::platform {

enum class SetupStep : uint8_t {
    None,
    CreateWindow,
    CreateDisplay,
    SetExclusive,
    CreateSurfaces,
    AttachBackBuffer,
    SurfaceDesc,
    SetTimer,
};

struct HeadlessOptions {
    int32_t fps = 100;                 // timer messages per second of virtual time
    uint32_t clock_start = 0;          // time_ms() before the first timer message
    int32_t pitch = 0;                 // back-buffer pitch in bytes; 0: 640 x bytes per pixel
    FrameSink* sink = nullptr;         // not owned; null: frames go nowhere
    std::set<int32_t> refused_depths;  // set_display_mode fails for these bit depths
    SetupStep failing_step = SetupStep::None;
    std::set<uint64_t> failing_locks;  // lock attempts (0-based) that fail
    std::set<uint64_t> null_locks;     // lock attempts that succeed without an address
    std::set<uint64_t> lost_flips;     // flip calls (0-based) that report a lost surface
    std::set<uint64_t> busy_flips;     // flip calls that report "still drawing"
    bool restore_fails = false;
    bool refuse_audio_init = false;
    bool refuse_audio_stream = false;
    uint32_t midi_devices = 0;        // input devices offered
    std::set<uint32_t> refused_midi;  // devices whose open fails
    bool log_calls = false;
};

class HeadlessPlatform : public Platform {
  public:
    explicit HeadlessPlatform(HeadlessOptions options = {});

    bool create_window() override;
    bool create_display() override;
    bool set_exclusive() override;
    bool set_display_mode(int32_t width, int32_t height, int32_t bits) override;
    bool create_surfaces() override;
    bool attach_back_buffer() override;
    bool surface_pitch(int32_t& pitch) override;
    bool set_timer(uint32_t id, uint32_t period_ms) override;
    void hide_cursor() override;
    void release_display() override;
    void destroy_window() override;
    void message_box(const char* caption, const char* text) override;

    bool lock(uint8_t*& pixels) override;
    void unlock() override;
    FlipResult flip() override;
    bool restore() override;

    bool get_message(Message& msg) override;
    void post_quit(int32_t code) override;
    uint32_t time_ms() override;
    int32_t virtual_fps() const override { return options_.fps; }
    bool virtual_time_after(uint64_t count, uint32_t& ms) override;
    void skip_timer_messages(uint64_t count) override;

    uint32_t midi_device_count() override;
    bool midi_open(uint32_t device, MidiCallback callback, void* user) override;
    void midi_start(uint32_t device) override;
    void midi_stop(uint32_t device) override;
    void midi_reset(uint32_t device) override;
    void midi_close(uint32_t device) override;

    bool audio_init(uint32_t frequency) override;
    bool audio_stream_create(const std::string& path) override;
    void audio_start() override;
    void audio_play() override;
    void audio_set_position(uint32_t byte_position) override;
    void audio_free() override;

    // ---- test controls
    // Delivers `msg` before timer message number `before_timer` (0-based);
    // by default before the next timer message.
    void inject(Message msg);
    void inject(Message msg, uint64_t before_timer);
    // Moves the virtual clock on by `ms` (a stall between two frames).
    void advance_clock(uint32_t ms);
    // Feeds one raw MIDI message to the callback of an open, started device.
    // Safe to call from another thread.
    void send_midi(uint32_t device, const uint8_t* bytes, uint32_t length);

    // ---- what happened
    const std::vector<std::string>& log() const { return log_; }
    const std::vector<uint8_t>& back_buffer() const { return back_buffer_; }
    std::vector<uint8_t>& back_buffer() { return back_buffer_; }
    int32_t depth() const { return depth_; }
    int32_t pitch() const { return pitch_; }
    uint64_t timers_delivered() const { return timers_delivered_; }
    uint64_t frames_presented() const { return frames_presented_; }
    uint64_t restores() const { return restores_; }
    bool sink_failed() const { return sink_failed_; }
    const std::string& last_message_box() const { return last_message_box_; }
    int32_t quit_code() const { return quit_code_; }
    uint32_t audio_position() const { return audio_position_; }
    bool audio_playing() const { return audio_playing_; }

  private:
    struct Pending {
        uint64_t before_timer;
        Message msg;
    };

    void note(std::string_view text);
    bool step(SetupStep which, const char* name);
    int32_t display_mode() const;

    HeadlessOptions options_;
    std::vector<std::string> log_;
    std::deque<Pending> pending_;
    bool timer_set_ = false;
    bool quit_posted_ = false;
    int32_t quit_code_ = 0;
    uint64_t timers_delivered_ = 0;
    uint32_t clock_extra_ = 0;  // advance_clock() total

    int32_t depth_ = 0;
    int32_t pitch_ = 0;
    bool surfaces_ = false;
    std::vector<uint8_t> back_buffer_;
    uint64_t locks_ = 0;
    uint64_t flips_ = 0;
    uint64_t frames_presented_ = 0;
    uint64_t restores_ = 0;
    bool sink_failed_ = false;
    std::string last_message_box_;

    struct MidiPort {
        MidiCallback callback = nullptr;
        void* user = nullptr;
        std::atomic<bool> open{false};
        std::atomic<bool> started{false};
    };
    std::unique_ptr<MidiPort[]> midi_;  // options_.midi_devices ports

    bool audio_ready_ = false;
    bool audio_stream_ = false;
    bool audio_playing_ = false;
    uint32_t audio_position_ = 0;
};

}  // namespace quild::platform
