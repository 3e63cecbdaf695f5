#include "platform/headless/headless_platform.h"

#include <cstdio>
#include <utility>

namespace quild::platform {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

int32_t bytes_per_pixel(int32_t bits) {
    return bits / 8;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : options_(std::move(options)), midi_(std::make_unique<MidiPort[]>(options_.midi_devices)) {
    if (options_.fps <= 0) options_.fps = 100;
}

void HeadlessPlatform::note(std::string_view text) {
    if (options_.log_calls) log_.emplace_back(text);
}

bool HeadlessPlatform::step(SetupStep which, const char* name) {
    bool ok = options_.failing_step != which;
    note(std::string(name) + (ok ? "" : " refused"));
    return ok;
}

int32_t HeadlessPlatform::display_mode() const {
    return depth_ == 32 ? 0 : depth_ == 24 ? 1 : 2;
}

// ---------------------------------------------------------------- set-up

bool HeadlessPlatform::create_window() {
    return step(SetupStep::CreateWindow, "create_window");
}
bool HeadlessPlatform::create_display() {
    return step(SetupStep::CreateDisplay, "create_display");
}
bool HeadlessPlatform::set_exclusive() {
    return step(SetupStep::SetExclusive, "set_exclusive");
}

bool HeadlessPlatform::set_display_mode(int32_t width, int32_t height, int32_t bits) {
    bool ok = width == kWidth && height == kHeight && (bits == 32 || bits == 24 || bits == 16) &&
              !options_.refused_depths.count(bits);
    note("set_display_mode " + std::to_string(bits) + (ok ? "" : " refused"));
    if (ok) depth_ = bits;
    return ok;
}

bool HeadlessPlatform::create_surfaces() {
    if (!step(SetupStep::CreateSurfaces, "create_surfaces")) return false;
    if (depth_ == 0) return false;
    int32_t tight = kWidth * bytes_per_pixel(depth_);
    pitch_ = options_.pitch >= tight ? options_.pitch : tight;
    back_buffer_.assign(std::size_t(pitch_) * kHeight, 0);
    surfaces_ = true;
    return true;
}

bool HeadlessPlatform::attach_back_buffer() {
    return step(SetupStep::AttachBackBuffer, "attach_back_buffer") && surfaces_;
}

bool HeadlessPlatform::surface_pitch(int32_t& pitch) {
    if (!step(SetupStep::SurfaceDesc, "surface_pitch") || !surfaces_) return false;
    pitch = pitch_;
    return true;
}

bool HeadlessPlatform::set_timer(uint32_t id, uint32_t period_ms) {
    bool ok = options_.failing_step != SetupStep::SetTimer;
    note("set_timer " + std::to_string(id) + " " + std::to_string(period_ms) +
         (ok ? "" : " refused"));
    timer_set_ = ok;
    return ok;
}

void HeadlessPlatform::hide_cursor() {
    note("hide_cursor");
}

void HeadlessPlatform::release_display() {
    note("release_display");
    surfaces_ = false;
}

void HeadlessPlatform::destroy_window() {
    note("destroy_window");
    timer_set_ = false;
    pending_.push_front({0, Message{MessageKind::Destroy, 0}});
}

void HeadlessPlatform::message_box(const char* caption, const char* text) {
    note(std::string("message_box ") + text);
    last_message_box_ = text;
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

// ---------------------------------------------------------------- per frame

bool HeadlessPlatform::lock(uint8_t*& pixels) {
    uint64_t attempt = locks_++;
    pixels = nullptr;
    if (!surfaces_ || options_.failing_locks.count(attempt)) {
        note("lock failed");
        return false;
    }
    if (!options_.null_locks.count(attempt)) pixels = back_buffer_.data();
    note("lock");
    return true;
}

void HeadlessPlatform::unlock() {
    note("unlock");
}

FlipResult HeadlessPlatform::flip() {
    uint64_t call = flips_++;
    if (options_.lost_flips.count(call)) {
        note("flip lost");
        return FlipResult::SurfaceLost;
    }
    if (options_.busy_flips.count(call)) {
        note("flip busy");
        return FlipResult::StillDrawing;
    }
    note("flip");
    if (options_.sink && surfaces_ && !sink_failed_) {
        if (!options_.sink->frame(back_buffer_.data(), pitch_, display_mode(), frames_presented_)) {
            sink_failed_ = true;
        }
    }
    ++frames_presented_;
    return FlipResult::Ok;
}

bool HeadlessPlatform::restore() {
    ++restores_;
    note(options_.restore_fails ? "restore failed" : "restore");
    return !options_.restore_fails;
}

// ---------------------------------------------------------------- messages and clock

bool HeadlessPlatform::get_message(Message& msg) {
    // Posted messages first, in order, then the quit message, then the timer:
    // the timer message is generated only when nothing else is waiting.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->before_timer <= timers_delivered_) {
            msg = it->msg;
            pending_.erase(it);
            return true;
        }
    }
    if (quit_posted_ || sink_failed_) return false;
    if (!timer_set_) {
        // Nothing could ever arrive: a real loop would wait forever.
        if (pending_.empty()) return false;
        timers_delivered_ = pending_.front().before_timer;
        return get_message(msg);
    }
    ++timers_delivered_;
    msg = Message{MessageKind::Timer, kFrameTimerId};
    return true;
}

void HeadlessPlatform::post_quit(int32_t code) {
    note("post_quit " + std::to_string(code));
    quit_posted_ = true;
    quit_code_ = code;
}

uint32_t HeadlessPlatform::time_ms() {
    uint32_t ms = 0;
    virtual_time_after(0, ms);
    return ms;
}

bool HeadlessPlatform::virtual_time_after(uint64_t count, uint32_t& ms) {
    uint64_t elapsed = (timers_delivered_ + count) * 1000u / uint64_t(options_.fps);
    ms = options_.clock_start + uint32_t(elapsed) + clock_extra_;
    return true;
}

void HeadlessPlatform::skip_timer_messages(uint64_t count) {
    timers_delivered_ += count;
}

void HeadlessPlatform::inject(Message msg) {
    inject(msg, timers_delivered_);
}

void HeadlessPlatform::inject(Message msg, uint64_t before_timer) {
    // Keep the queue ordered by delivery point; equal points keep injection order.
    auto it = pending_.begin();
    while (it != pending_.end() && it->before_timer <= before_timer) ++it;
    pending_.insert(it, {before_timer, msg});
}

void HeadlessPlatform::advance_clock(uint32_t ms) {
    clock_extra_ += ms;
}

// ---------------------------------------------------------------- MIDI

uint32_t HeadlessPlatform::midi_device_count() {
    note("midi_device_count " + std::to_string(options_.midi_devices));
    return options_.midi_devices;
}

bool HeadlessPlatform::midi_open(uint32_t device, MidiCallback callback, void* user) {
    bool ok = device < options_.midi_devices && !options_.refused_midi.count(device);
    note("midi_open " + std::to_string(device) + (ok ? "" : " refused"));
    if (!ok) return false;
    midi_[device].callback = callback;
    midi_[device].user = user;
    midi_[device].open.store(true, std::memory_order_release);
    return true;
}

void HeadlessPlatform::midi_start(uint32_t device) {
    note("midi_start " + std::to_string(device));
    if (device < options_.midi_devices) midi_[device].started.store(true);
}

void HeadlessPlatform::midi_stop(uint32_t device) {
    note("midi_stop " + std::to_string(device));
    if (device < options_.midi_devices) midi_[device].started.store(false);
}

void HeadlessPlatform::midi_reset(uint32_t device) {
    note("midi_reset " + std::to_string(device));
}

void HeadlessPlatform::midi_close(uint32_t device) {
    note("midi_close " + std::to_string(device));
    if (device < options_.midi_devices) midi_[device].open.store(false);
}

void HeadlessPlatform::send_midi(uint32_t device, const uint8_t* bytes, uint32_t length) {
    if (device >= options_.midi_devices) return;
    MidiPort& port = midi_[device];
    if (!port.open.load(std::memory_order_acquire) || !port.started.load()) return;
    if (port.callback) port.callback(port.user, device, bytes, length);
}

// ---------------------------------------------------------------- audio

bool HeadlessPlatform::audio_init(uint32_t frequency) {
    audio_ready_ = !options_.refuse_audio_init;
    note("audio_init " + std::to_string(frequency) + (audio_ready_ ? "" : " refused"));
    return audio_ready_;
}

bool HeadlessPlatform::audio_stream_create(const std::string& path) {
    audio_stream_ = audio_ready_ && !options_.refuse_audio_stream;
    note("audio_stream " + path + (audio_stream_ ? "" : " refused"));
    return audio_stream_;
}

void HeadlessPlatform::audio_start() {
    note("audio_start");
}

void HeadlessPlatform::audio_play() {
    note("audio_play");
    audio_playing_ = audio_stream_;
}

void HeadlessPlatform::audio_set_position(uint32_t byte_position) {
    note("audio_position " + std::to_string(byte_position));
    audio_position_ = byte_position;
}

void HeadlessPlatform::audio_free() {
    note("audio_free");
    audio_ready_ = audio_stream_ = audio_playing_ = false;
}

}  // namespace quild::platform
