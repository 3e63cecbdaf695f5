/*
 * Turns each timeline frame of the headless platform into raw pixels on an ffmpeg pipe. The first
 * frame after the clock starts calls begin, which checks the score's end time and the display
 * depth, counts the expected frames and spawns ffmpeg with arguments built from the settings.
 * Later frames are written whole or row by row. Any failure sets failed_, after which every frame
 * is refused. finish closes the pipe and turns ffmpeg's exit status into the result and the error
 * text.
 */
#include "platform/video/video_sink.h"

#include <cstdio>

#include "core/engine.h"

namespace quild::video {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// ffmpeg's names for the surface layouts of the three display depths.
const char* raw_format(int32_t display_mode) {
    switch (display_mode) {
        case 0:
            return "bgr0";
        case 1:
            return "bgr24";
        case 2:
            return "rgb565le";
        default:
            return nullptr;
    }
}

int32_t bytes_per_pixel(int32_t display_mode) {
    // Mode 0 is four bytes a pixel, mode 1 three and mode 2 two.
    return display_mode == 0 ? 4 : 4 - display_mode;
}

}  // namespace

uint64_t timeline_frames(int32_t start_ms, int32_t end_ms, int32_t fps) {
    // An empty or reversed span, or a rate of zero, still counts one frame.
    if (end_ms <= start_ms || fps <= 0) return 1;
    const uint64_t span = static_cast<uint64_t>(int64_t{end_ms} - start_ms);
    // Frame k is at start + floor(k * 1000 / fps); the last one is the first
    // k with that time at or past the end.
    uint64_t k = span * static_cast<uint64_t>(fps) / 1000;
    while (k * 1000 / static_cast<uint64_t>(fps) < span) ++k;
    return k + 1;
}

std::vector<std::string> ffmpeg_arguments(const VideoSettings& settings, int32_t display_mode,
                                          int32_t start_ms) {
    char start[32];
    // The start offset is written as seconds with three decimals, so 12345 ms becomes 12.345 for
    // -ss.
    std::snprintf(start, sizeof start, "%d.%03d", start_ms / 1000, start_ms % 1000);
    std::vector<std::string> args = {"ffmpeg",       "-nostdin",
                                     "-hide_banner", "-loglevel",
                                     "error",        "-y",
                                     "-f",           "rawvideo",
                                     "-pix_fmt",     raw_format(display_mode),
                                     "-s",           "640x480",
                                     "-r",           std::to_string(settings.fps),
                                     "-i",           "pipe:0"};
    if (!settings.soundtrack.empty()) {
        // The soundtrack is the second input, skipped to the start offset, and only the pipe's
        // video and the file's audio are kept.
        args.insert(args.end(),
                    {"-ss", start, "-i", settings.soundtrack, "-map", "0:v", "-map", "1:a"});
    }
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"});
    if (!settings.soundtrack.empty()) {
        // A soundtrack shorter than the show is padded with silence; the
        // video decides the length.
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-af", "apad", "-shortest"});
    }
    args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", settings.output});
    return args;
}

VideoSink::VideoSink(const Engine& engine, VideoSettings settings)
    : engine_(engine), settings_(std::move(settings)) {}

bool VideoSink::begin(int32_t display_mode) {
    const ClockState& clock = engine_.clock;
    if (clock.end_time < 0) {
        error_ = "the score has no \"end\" entry, so the show has no length to render";
        return false;
    }
    if (raw_format(display_mode) == nullptr) {
        error_ = "unknown display depth";
        return false;
    }
    expected_ = timeline_frames(clock.start_offset, clock.end_time, settings_.fps);
    if (!pipe_.start(settings_.ffmpeg,
                     ffmpeg_arguments(settings_, display_mode, clock.start_offset))) {
        error_ = "cannot run " + settings_.ffmpeg + ": " + pipe_.error();
        return false;
    }
    progress_ = std::make_unique<Progress>(expected_);
    return true;
}

bool VideoSink::frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode, uint64_t) {
    if (failed_) return false;
    // The start-up image is shown before the timeline clock starts.
    if (!engine_.clock.started) return true;
    if (!pipe_.running() && !begin(display_mode)) {
        failed_ = true;
        return false;
    }
    const int32_t row = kWidth * bytes_per_pixel(display_mode);
    bool ok = true;
    // Rows without padding go out in one write. Otherwise each row of 640 pixels is written alone
    // (1920 bytes in mode 1), skipping the bytes past its end.
    if (pitch == row) {
        ok = pipe_.write(pixels, static_cast<size_t>(row) * kHeight);
    } else {
        for (int32_t y = 0; y < kHeight && ok; ++y) {
            ok = pipe_.write(pixels + static_cast<size_t>(y) * pitch, static_cast<size_t>(row));
        }
    }
    if (!ok) {
        error_ = "ffmpeg stopped taking frames (" + pipe_.error() + ")";
        failed_ = true;
        return false;
    }
    ++written_;
    progress_->update(written_);
    return true;
}

bool VideoSink::finish() {
    if (progress_) fps_measured_ = progress_->finish(written_);
    // This is read before finish, which resets the child, to tell a render that never began from
    // one that did.
    const bool started = pipe_.running();
    const int status = pipe_.finish();
    if (failed_) return false;
    if (!started) {
        error_ = "the show ended before its first frame";
        return false;
    }
    if (status != 0) {
        error_ = status < 0 ? "ffmpeg was killed"
                            : "ffmpeg failed with status " + std::to_string(status);
        return false;
    }
    return true;
}

}  // namespace quild::video
