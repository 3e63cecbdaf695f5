/*
 * Stands in for a 640 x 480 display held in memory. The set-up calls succeed or refuse as
 * HeadlessOptions says, and each one is written to the call log. set_display_mode fixes the depth,
 * and create_surfaces sizes the back buffer and the output pictures from it. lock, surface_pitch,
 * attach_back_buffer and lock_output only succeed after create_surfaces and until release_display.
 * Each successful flip hands one picture to the options' frame sink; if the sink refuses one, the
 * failure latches and the shared VirtualClock is told, so its loop stops.
 */
#include "platform/headless/memory_display.h"

#include "platform/headless/frame_sink.h"

namespace quild::platform {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
// A full-screen output off screen has no monitor to take the size of.
constexpr int32_t kScreenWidth = 1920;
// Size given to an output window whose options give no positive width and height.
constexpr int32_t kScreenHeight = 1080;

}  // namespace

MemoryDisplay::MemoryDisplay(const HeadlessOptions& options, CallLog& log, VirtualClock& clock)
    : options_(options), log_(log), clock_(clock) {}

// Shared by the set-up calls: it refuses only when the options name this step as the failing one,
// and logs the name with " refused" appended in that case.
bool MemoryDisplay::step(SetupStep which, const char* name) {
    bool ok = options_.failing_step != which;
    log_.note(std::string(name) + (ok ? "" : " refused"));
    return ok;
}

int32_t MemoryDisplay::display_mode() const {
    // 32 bits gives mode 0 and 24 gives mode 1; 16 bits, or a depth not yet set, gives mode 2, the
    // 5-6-5 layout that surface_decode reads.
    return depth_ == 32 ? 0 : depth_ == 24 ? 1 : 2;
}

// ---------------------------------------------------------------- set-up

bool MemoryDisplay::create_window() {
    return step(SetupStep::CreateWindow, "create_window");
}
bool MemoryDisplay::create_display() {
    return step(SetupStep::CreateDisplay, "create_display");
}
bool MemoryDisplay::set_exclusive() {
    return step(SetupStep::SetExclusive, "set_exclusive");
}

bool MemoryDisplay::set_display_mode(int32_t width, int32_t height, int32_t bits) {
    // Only 640 x 480 at 32, 24 or 16 bits, with that depth not in refused_depths, is accepted; a
    // refused call keeps the depth of an earlier success.
    bool ok = width == kWidth && height == kHeight && (bits == 32 || bits == 24 || bits == 16) &&
              !options_.refused_depths.count(bits);
    log_.note("set_display_mode " + std::to_string(bits) + (ok ? "" : " refused"));
    if (ok) depth_ = bits;
    return ok;
}

bool MemoryDisplay::create_surfaces() {
    if (!step(SetupStep::CreateSurfaces, "create_surfaces")) return false;
    // Without a successful set_display_mode there is no depth to size the buffer from.
    if (depth_ == 0) return false;
    int32_t tight = kWidth * (depth_ / 8);
    // A configured pitch smaller than a tight row is raised to it: at 24 bits a tight row is 640 *
    // 3 = 1920 bytes, so a pitch of 1000 becomes 1920 while 2048 stays.
    pitch_ = options_.pitch >= tight ? options_.pitch : tight;
    back_buffer_.assign(std::size_t(pitch_) * kHeight, 0);
    // Rebuilt on every call, so a second create_surfaces discards the earlier output pictures and
    // zeroes the back buffer.
    outputs_.clear();
    output_pixels_.clear();
    for (const OutputWindow& window : options_.outputs) {
        const bool sized = window.width > 0 && window.height > 0;
        OutputPicture picture;
        picture.width = sized ? window.width : kScreenWidth;
        picture.height = sized ? window.height : kScreenHeight;
        // Output pitch counts 32-bit pixels rather than bytes, so it equals the width.
        picture.pitch = picture.width;
        output_pixels_.emplace_back(std::size_t(picture.width) * std::size_t(picture.height), 0);
        outputs_.push_back(picture);
    }
    // Pointers are filled in a second pass once output_pixels_ holds every buffer, pairing
    // outputs_[i] with output_pixels_[i] by index.
    for (size_t i = 0; i < outputs_.size(); ++i) outputs_[i].pixels = output_pixels_[i].data();
    surfaces_ = true;
    return true;
}

bool MemoryDisplay::attach_back_buffer() {
    return step(SetupStep::AttachBackBuffer, "attach_back_buffer") && surfaces_;
}

bool MemoryDisplay::surface_pitch(int32_t& pitch) {
    if (!step(SetupStep::SurfaceDesc, "surface_pitch") || !surfaces_) return false;
    pitch = pitch_;
    return true;
}

// ---------------------------------------------------------------- per frame

bool MemoryDisplay::lock(uint8_t*& pixels) {
    // The attempt number counts every call from 0, failed ones included, and failing_locks and
    // null_locks are keyed by it.
    uint64_t attempt = locks_++;
    pixels = nullptr;
    if (!surfaces_ || options_.failing_locks.count(attempt)) {
        log_.note("lock failed");
        return false;
    }
    // A null-lock attempt still reports success but hands back a null pointer, so callers must
    // check pixels as well as the result.
    if (!options_.null_locks.count(attempt)) pixels = back_buffer_.data();
    log_.note("lock");
    return true;
}

void MemoryDisplay::unlock() {
    log_.note("unlock");
}

bool MemoryDisplay::lock_output(int32_t index, OutputPicture& picture) {
    if (!surfaces_ || index < 0 || index >= output_count()) return false;
    picture = outputs_[size_t(index)];
    return true;
}

FlipResult MemoryDisplay::flip() {
    // Every call is numbered here, lost and busy ones too, while frames_presented_ counts only the
    // flips that return Ok.
    uint64_t call = flips_++;
    if (options_.lost_flips.count(call)) {
        log_.note("flip lost");
        return FlipResult::SurfaceLost;
    }
    if (options_.busy_flips.count(call)) {
        log_.note("flip busy");
        return FlipResult::StillDrawing;
    }
    log_.note("flip");
    // After a sink has refused once, later flips still return Ok and count frames but hand the
    // sink nothing.
    if (options_.sink && surfaces_ && !sink_failed_) {
        const int32_t shown = options_.sink_output;
        // An in-range sink_output sends that output's picture; any other value, such as -1, sends
        // the back buffer with its byte pitch and depth mode. The frame index is the count before
        // this flip, so the first frame is 0.
        const bool taken =
            shown >= 0 && shown < output_count()
                ? options_.sink->picture(outputs_[size_t(shown)].pixels, outputs_[size_t(shown)].width,
                                         outputs_[size_t(shown)].height,
                                         outputs_[size_t(shown)].pitch, frames_presented_)
                : options_.sink->frame(back_buffer_.data(), pitch_, display_mode(), frames_presented_);
        if (!taken) {
            // The failure latches, and the clock's get_message returns no more messages from then
            // on.
            sink_failed_ = true;
            clock_.output_failed();
        }
    }
    ++frames_presented_;
    return FlipResult::Ok;
}

bool MemoryDisplay::restore() {
    // Counts attempts, failed ones included.
    ++restores_;
    log_.note(options_.restore_fails ? "restore failed" : "restore");
    return !options_.restore_fails;
}

// ---------------------------------------------------------------- the end

void MemoryDisplay::release_display() {
    log_.note("release_display");
    // Later locks and lock_output calls fail, but the buffers and the depth stay until the next
    // create_surfaces.
    surfaces_ = false;
}

void MemoryDisplay::destroy_window() {
    log_.note("destroy_window");
    // The clock stops its timer and queues Destroy ahead of every pending message.
    clock_.window_destroyed();
}

void MemoryDisplay::message_box(const char* caption, const char* text) {
    log_.note(std::string("message_box ") + text);
    // The text is recorded before the base class's message_box runs.
    last_message_box_ = text;
    Display::message_box(caption, text);
}

}  // namespace quild::platform
