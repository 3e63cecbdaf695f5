/*
 * Runs the program in a browser page. The clock turns page events into messages and paces a single
 * timer with the page's clock. The display converts its back buffer to RGBA and hands it to the
 * page. Audio, MIDI and cursor calls are forwarded to page imports. get_message is the loop: it
 * drains page events, returns queued messages first, then a due timer tick, and otherwise sleeps
 * so the page can run. MIDI events skip the queue and go straight to the attached MIDI driver, and
 * a page close is treated as a destroyed window.
 */
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <memory>

#include "platform/backend.h"
#include "platform/web/web_imports.h"

namespace quild::platform {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kPitch = kWidth * 4;
constexpr double kBytesPerSecond = 176400.0;  // 44,100 Hz, stereo, 16-bit

}  // namespace

// ---------------------------------------------------------------- clock

bool WebClock::set_timer(uint32_t id, uint32_t period_ms) {
    timer_id_ = id;
    // A period of zero is raised to one millisecond so next_due_ always advances.
    period_ms_ = period_ms == 0 ? 1 : period_ms;
    next_due_ = time_ms() + period_ms_;
    timer_set_ = true;
    return true;
}

uint32_t WebClock::time_ms() {
    // The page's milliseconds are truncated and wrap modulo 2^32; get_message compares signed
    // differences, so the wrap does no harm.
    return uint32_t(int64_t(quild_web_now_ms()));
}

void WebClock::post_quit(int32_t) {
    quit_ = true;
}

void WebClock::window_destroyed() {
    // No more ticks come once the window is gone, and Destroy is queued behind any earlier
    // messages.
    timer_set_ = false;
    Message msg;
    msg.kind = MessageKind::Destroy;
    queue_.push_back(msg);
}

void WebClock::take_page_events() {
    int32_t w[kWebEventWords];
    for (int32_t kind; (kind = quild_web_next_event(w)) != 0;) {
        Message msg;
        switch (kind) {
            case kWebKeyDown:
            case kWebKeyUp:
                msg.kind = kind == kWebKeyDown ? MessageKind::KeyDown : MessageKind::KeyUp;
                msg.param = uint32_t(w[0]);
                msg.modifiers = uint32_t(w[1]);
                msg.repeat = w[2] != 0;
                break;
            case kWebMouseMove:
                msg.kind = MessageKind::MouseMove;
                // Positions are clamped into the 640 by 480 frame.
                msg.x = std::clamp(w[0], 0, kWidth - 1);
                msg.y = std::clamp(w[1], 0, kHeight - 1);
                break;
            case kWebMouseButtons:
                msg.kind = MessageKind::MouseButtons;
                msg.param = uint32_t(w[0]);
                msg.x = std::clamp(w[1], 0, kWidth - 1);
                msg.y = std::clamp(w[2], 0, kHeight - 1);
                break;
            case kWebMouseWheel:
                msg.kind = MessageKind::MouseWheel;
                msg.y = w[0];
                break;
            case kWebMidi: {
                // The page's length is clamped to the 64 bytes the event holds, and each word is
                // narrowed to a byte.
                const int32_t length = std::clamp(w[1], 0, kWebMidiBytes);
                uint8_t bytes[kWebMidiBytes];
                for (int32_t i = 0; i < length; ++i) bytes[i] = uint8_t(w[2 + i]);
                if (midi_ != nullptr && length > 0)
                    midi_->deliver(uint32_t(w[0]), bytes, uint32_t(length));
                // MIDI goes straight to the driver's callbacks and is never queued.
                continue;
            }
            case kWebClose:
                // The page is leaving: as a window that was closed.
                window_destroyed();
                continue;
            default:
                continue;
        }
        queue_.push_back(msg);
    }
}

bool WebClock::get_message(Message& msg) {
    for (;;) {
        if (quit_) return false;
        take_page_events();
        if (!queue_.empty()) {
            msg = queue_.front();
            queue_.pop_front();
            return true;
        }
        if (timer_set_) {
            const uint32_t now = time_ms();
            if (int32_t(now - next_due_) >= 0) {
                // A frame slower than the timer still lets the page draw and
                // take input before the next one.
                if (!yielded_) {
                    yielded_ = true;
                    emscripten_sleep(0);
                    continue;
                }
                // Ticks missed while a frame ran are dropped, not made up for.
                next_due_ += period_ms_;
                // Example: with a 20 ms period, due at 100 and now 165, next_due_ moves to 120.
                // That is still behind, so it is reset to 185.
                if (int32_t(now - next_due_) >= 0) next_due_ = now + period_ms_;
                yielded_ = false;
                msg = Message{};
                msg.kind = MessageKind::Timer;
                msg.param = timer_id_;
                return true;
            }
            yielded_ = true;
            // Sleeps until the tick is due, at least 1 ms, and marks the page as having run, so
            // the tick that follows is delivered without a further yield.
            emscripten_sleep(std::max<uint32_t>(1, next_due_ - now));
        } else {
            yielded_ = true;
            // With no timer, the loop checks for page events every 10 ms.
            emscripten_sleep(10);
        }
    }
}

// ---------------------------------------------------------------- display

bool WebDisplay::set_display_mode(int32_t width, int32_t height, int32_t bits) {
    // Only 640 by 480 at 32 bits is accepted, and the back buffer has no row padding.
    if (width != kWidth || height != kHeight || bits != 32) return false;
    back_buffer_.assign(size_t(kPitch) * kHeight, 0);
    rgba_.assign(size_t(kWidth) * kHeight * 4, 0);
    return true;
}

bool WebDisplay::surface_pitch(int32_t& pitch) {
    if (back_buffer_.empty()) return false;
    pitch = kPitch;
    return true;
}

bool WebDisplay::lock(uint8_t*& pixels) {
    pixels = back_buffer_.empty() ? nullptr : back_buffer_.data();
    return pixels != nullptr;
}

void surface_to_rgba(const uint8_t* pixels, int32_t pitch, uint8_t* rgba) {
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint8_t* in = pixels + size_t(y) * size_t(pitch);
        uint8_t* out = rgba + size_t(y) * kWidth * 4;
        for (int32_t x = 0; x < kWidth; ++x, in += 4, out += 4) {
            // Each surface pixel is stored blue, green, red, unused; the page wants red, green,
            // blue, alpha, with alpha opaque.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
}

FlipResult WebDisplay::flip() {
    // Before a display mode is set, flip presents nothing and still reports success.
    if (back_buffer_.empty()) return FlipResult::Ok;
    surface_to_rgba(back_buffer_.data(), kPitch, rgba_.data());
    quild_web_present(rgba_.data());
    return FlipResult::Ok;
}

// ---------------------------------------------------------------- audio

bool WebAudio::page_ready() {
    return quild_web_audio_ready() != 0;
}

void WebAudio::set_position(uint32_t byte_position) {
    // Byte offsets become seconds at 176,400 bytes a second, so 352,800 is 2.0 s.
    if (ready_) quild_web_audio_play(double(byte_position) / kBytesPerSecond);
}

void WebAudio::free() {
    if (ready_) quild_web_audio_stop();
    ready_ = false;
}

// ---------------------------------------------------------------- MIDI

uint32_t WebMidi::input_count() {
    return uint32_t(std::clamp<int32_t>(quild_web_midi_count(), 0, kDevices));
}

bool WebMidi::open_input(uint32_t device, MidiCallback callback, void* user) {
    if (device >= kDevices || callback == nullptr) return false;
    // An opened input stays silent until start_input, since deliver drops events for stopped
    // devices.
    inputs_[device] = Input{callback, user, false};
    return true;
}

void WebMidi::start_input(uint32_t device) {
    // A device whose callback is unset stays stopped.
    if (device < kDevices) inputs_[device].started = inputs_[device].callback != nullptr;
}

void WebMidi::stop_input(uint32_t device) {
    if (device < kDevices) inputs_[device].started = false;
}

void WebMidi::close_input(uint32_t device) {
    if (device < kDevices) inputs_[device] = Input{};
}

void WebMidi::deliver(uint32_t device, const uint8_t* bytes, uint32_t length) {
    if (device >= kDevices || !inputs_[device].started) return;
    inputs_[device].callback(inputs_[device].user, device, bytes, length);
}

// ---------------------------------------------------------------- input

void WebInput::hide_cursor() {
    quild_web_hide_cursor();
}

// ---------------------------------------------------------------- platform

WebPlatform::WebPlatform() {
    // The clock needs the MIDI driver before events arrive, since page MIDI events are delivered
    // through it.
    clock_.attach_midi(&midi_);
    attach(display_, clock_, OptionalDrivers{&audio_, &midi_, &input_});
}

namespace {

std::unique_ptr<Platform> open_web(const BackendSettings&) {
    return std::make_unique<WebPlatform>();
}

}  // namespace

extern const Backend backend_web = {"web", true, nullptr, open_web};

}  // namespace quild::platform
