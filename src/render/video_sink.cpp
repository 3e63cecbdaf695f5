/*
 * Sends an offline render's timeline frames to ffmpeg. The first frame after the clock starts
 * calls begin, which sizes the run from the engine's clock and starts ffmpeg, plus the sound feed
 * at the tapped position when the soundtrack plays. write then copies each frame into the writer's
 * ring until the frame limit. finish stops the sound, writer, progress and pipe in that order and
 * folds their results into one error.
 */
#include "render/video_sink.h"

#include <algorithm>
#include <cstring>

#include "render/soundtrack_tap.h"
#include "show/engine.h"

namespace quild {

namespace {

// Mode 0 gives 4 bytes a pixel; any other mode m gives 4 - m, so 1 gives 3 and 2 gives 2.
int32_t bytes_per_pixel(int32_t display_mode) {
    return display_mode == 0 ? 4 : 4 - display_mode;
}

}  // namespace

uint64_t timeline_frames(int32_t start_ms, int32_t end_ms, int32_t fps) {
    // An empty span or a non-positive rate still counts as one frame.
    if (end_ms <= start_ms || fps <= 0) return 1;
    const uint64_t span = static_cast<uint64_t>(int64_t{end_ms} - start_ms);
    // Frame k is at start + floor(k * 1000 / fps); the last one is the first
    // k with that time at or past the end.
    uint64_t k = span * static_cast<uint64_t>(fps) / 1000;
    while (k * 1000 / static_cast<uint64_t>(fps) < span) ++k;
    // Example: a 100 ms span at 24 fps starts at k = 2 (83 ms), climbs to k = 3 (125 ms), and
    // gives 4 frames.
    return k + 1;
}

uint64_t frames_from(int32_t start_ms, int32_t first_ms, int32_t end_ms, int32_t fps) {
    const uint64_t all = timeline_frames(start_ms, end_ms, fps);
    // This counts the frames strictly before the first one at or after first_ms. At 30 fps with
    // start 0, first 500 and end 1000, 15 of the 31 frames come before, leaving 16.
    const uint64_t before = first_ms > start_ms ? timeline_frames(start_ms, first_ms, fps) - 1 : 0;
    // A first frame at or past the end still yields one frame.
    return before < all ? all - before : 1;
}

VideoSink::VideoSink(const Engine& engine, media::VideoSettings settings, uint64_t max_frames)
    : engine_(engine), settings_(std::move(settings)), max_frames_(max_frames) {}

bool VideoSink::begin(int32_t display_mode) {
    const ClockState& clock = engine_.clock;
    // The end entry, or the section's end when it comes first.
    const int32_t end = clock.end_time;
    if (end < 0 && max_frames_ == 0) {
        error_ = "the score has no \"end\" entry, so the show has no length to render";
        return false;
    }
    if (media::raw_pixel_format(display_mode) == nullptr) {
        error_ = "unknown display depth";
        return false;
    }
    const int32_t first = clock.show_time;
    // With no end entry, max_frames_ alone sets the length.
    expected_ = end < 0 ? max_frames_ : frames_from(clock.start_offset, first, end, settings_.fps);
    if (max_frames_ != 0) expected_ = std::min(expected_, max_frames_);
    media::VideoSettings settings = settings_;
    // Sound is used only when the settings name a soundtrack, a tap is followed and the show has
    // set it playing. Otherwise ffmpeg gets no soundtrack.
    const bool sound = !settings.soundtrack.empty() && audio_ != nullptr && audio_->playing();
    if (!sound) settings.soundtrack.clear();
    if (!pipe_.start(settings.ffmpeg, media::ffmpeg_arguments(settings, display_mode, expected_),
                     sound)) {
        error_ = "cannot run " + settings.ffmpeg + ": " + pipe_.error();
        return false;
    }
    // The position the show gave its soundtrack for this first frame.
    if (sound)
        sound_.start(settings.soundtrack, audio_->position(),
                     media::sound_frames_for(expected_, settings.fps), pipe_.take_sound_input());
    // This uses the source size that picture may have set, so each ring slot holds exactly one
    // packed frame.
    row_bytes_ = settings_.source_width * bytes_per_pixel(display_mode);
    rows_ = settings_.source_height;
    writer_.start(pipe_, static_cast<size_t>(row_bytes_) * size_t(rows_));
    progress_ = std::make_unique<media::Progress>(expected_);
    return true;
}

bool VideoSink::frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode, uint64_t) {
    return write(pixels, pitch, display_mode);
}

bool VideoSink::picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        uint64_t) {
    // The size is settled only before ffmpeg starts, because it cannot change mid-stream.
    if (!pipe_.running() && !failed_) {
        // The output's own size, made even for the video formats, unless
        // --size asked for a size of its own.
        if (settings_.width == media::kShowWidth && settings_.height == media::kShowHeight) {
            // Odd sizes drop to even, so 641 x 481 becomes 640 x 480.
            settings_.width = width & ~1;
            settings_.height = height & ~1;
        }
        settings_.source_width = width;
        settings_.source_height = height;
    }
    // The pitch counts 32-bit pixels, so it is converted to bytes, and mode 0 means 4 bytes a
    // pixel.
    return write(reinterpret_cast<const uint8_t*>(pixels), pitch * 4, 0);
}

bool VideoSink::write(const uint8_t* pixels, int32_t pitch, int32_t display_mode) {
    if (failed_) return false;
    // The start-up image is shown before the timeline clock starts.
    if (!engine_.clock.started) return true;
    if (max_frames_ != 0 && written_ >= max_frames_) return false;
    if (!pipe_.running() && !begin(display_mode)) {
        failed_ = true;
        return false;
    }
    uint8_t* slot = writer_.acquire();
    if (slot == nullptr) {
        error_ = "ffmpeg stopped taking frames (" + writer_.error() + ")";
        failed_ = true;
        return false;
    }
    // A padded source is copied row by row, leaving out the bytes past row_bytes_ in each row.
    if (pitch == row_bytes_) {
        std::memcpy(slot, pixels, static_cast<size_t>(row_bytes_) * size_t(rows_));
    } else {
        for (int32_t y = 0; y < rows_; ++y) {
            std::memcpy(slot + static_cast<size_t>(y) * row_bytes_,
                        pixels + static_cast<size_t>(y) * pitch, static_cast<size_t>(row_bytes_));
        }
    }
    writer_.submit();
    // With max_frames_ 3, the third write counts its frame and then returns false, which stops the
    // show.
    ++written_;
    progress_->update(written_);
    // Stop the show at the frame limit.
    return max_frames_ == 0 || written_ < max_frames_;
}

bool VideoSink::finish() {
    // This is read before the pipe closes, to tell apart a run that never started ffmpeg.
    const bool started = pipe_.running();
    // A render that stopped short (a failure, a signal) needs no more sound.
    if (failed_ || written_ < expected_) sound_.stop();
    const bool written = writer_.finish();
    if (progress_) fps_measured_ = progress_->finish(written_);
    const int status = pipe_.finish();
    sound_warning_ = sound_.finish();
    // A writer failure that was not already reported becomes the error.
    if (!written && !failed_) {
        error_ = "ffmpeg stopped taking frames (" + writer_.error() + ")";
        failed_ = true;
    }
    if (failed_) return false;
    if (!started) {
        error_ = "the show ended before its first frame";
        return false;
    }
    if (status != 0) {
        // A negative status is reported as ffmpeg having been killed.
        error_ = status < 0 ? "ffmpeg was killed"
                            : "ffmpeg failed with status " + std::to_string(status);
        return false;
    }
    return true;
}

}  // namespace quild
