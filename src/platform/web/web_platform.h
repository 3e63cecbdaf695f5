// The web backend: the show on a page. The display hands each presented
// frame to a canvas, the clock is the audio clock of the page (so picture and
// sound keep together), the soundtrack plays through Web Audio, keys and the
// mouse come from the page's events and MIDI from Web MIDI.
//
// The program runs as one long call from the page; the message loop gives
// the page its turn (emscripten's asyncify) whenever it waits for the next
// frame timer, and at least once between two frames, so the canvas shows
// every frame and input events arrive.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/platform.h"

namespace quild::platform {

// A 640 x 480 surface of 32-bit B, G, R, x pixels, `pitch` bytes a row, as
// the page's RGBA picture in `rgba` (640 x 480 x 4 bytes, alpha opaque).
void surface_to_rgba(const uint8_t* pixels, int32_t pitch, uint8_t* rgba);

class WebClock final : public Clock {
  public:
    bool set_timer(uint32_t id, uint32_t period_ms) override;
    bool get_message(Message& msg) override;
    void post_quit(int32_t code) override;
    uint32_t time_ms() override;
    void window_destroyed();
    // The MIDI inputs' callbacks: the loop hands them MIDI events as they come.
    void attach_midi(class WebMidi* midi) { midi_ = midi; }

  private:
    void take_page_events();

    std::deque<Message> queue_;
    class WebMidi* midi_ = nullptr;
    bool timer_set_ = false;
    bool quit_ = false;
    bool yielded_ = true;  // the page had its turn since the last timer message
    uint32_t period_ms_ = 10;
    uint32_t timer_id_ = 0;
    uint32_t next_due_ = 0;
};

class WebDisplay final : public Display {
  public:
    explicit WebDisplay(WebClock& clock) : clock_(clock) {}
    bool set_display_mode(int32_t width, int32_t height, int32_t bits) override;
    bool surface_pitch(int32_t& pitch) override;
    bool lock(uint8_t*& pixels) override;
    void unlock() override {}
    FlipResult flip() override;
    void destroy_window() override { clock_.window_destroyed(); }

  private:
    WebClock& clock_;
    std::vector<uint8_t> back_buffer_;  // 32-bit B, G, R, x
    std::vector<uint8_t> rgba_;
};

class WebAudio final : public Audio {
  public:
    bool init(uint32_t) override { return true; }
    bool open_stream(const std::string&) override { return ready_ = page_ready(); }
    void start() override {}
    void play() override { set_position(0); }
    void set_position(uint32_t byte_position) override;
    void free() override;

  private:
    static bool page_ready();
    bool ready_ = false;
};

class WebMidi final : public Midi {
  public:
    uint32_t input_count() override;
    bool open_input(uint32_t device, MidiCallback callback, void* user) override;
    void start_input(uint32_t device) override;
    void stop_input(uint32_t device) override;
    void reset_input(uint32_t) override {}
    void close_input(uint32_t device) override;
    // One message from the page for `device`.
    void deliver(uint32_t device, const uint8_t* bytes, uint32_t length);

  private:
    static constexpr uint32_t kDevices = 16;
    struct Input {
        MidiCallback callback = nullptr;
        void* user = nullptr;
        bool started = false;
    };
    std::array<Input, kDevices> inputs_{};
};

class WebInput final : public Input {
  public:
    void hide_cursor() override;
};

class WebPlatform final : public Platform {
  public:
    WebPlatform();

  private:
    WebClock clock_;
    WebDisplay display_{clock_};
    WebAudio audio_;
    WebMidi midi_;
    WebInput input_;
};

}  // namespace quild::platform
