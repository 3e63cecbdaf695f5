/*
 * Checks render settings and turns them into an ffmpeg command line. output_kind_for picks the
 * kind of output from the path, check_settings rejects rates, sizes, quality values and presets
 * the chosen encoder cannot take, and unused_options lists options that kind ignores so they can
 * be warned about. ffmpeg_arguments then builds the full argument list: raw frames on standard
 * input, raw sound on a second pipe when there is a soundtrack, the scaling filter, the video and
 * audio encoder options, and the container or PNG-sequence outputs. The append_* helpers only add
 * options; they never add inputs or outputs, so other command lines can reuse them.
 */
#include "media/encode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "media/ffmpeg_pipe.h"
#include "media/soundtrack_decoder.h"

namespace quild::media {

namespace {

// One row of the table that output_kind_for matches against; the match is exact, so the path's
// extension must be lower-cased before comparing.
struct KindRow {
    const char* extension;  // lower case, with the dot
    OutputKind kind;
};

// PngSequence has no row because it is chosen by a folder path, never by an extension.
constexpr KindRow kKinds[] = {{".mp4", OutputKind::Mp4},
                              {".mkv", OutputKind::Matroska},
                              {".webm", OutputKind::WebM},
                              {".mov", OutputKind::QuickTime}};

// H.264's speed presets, fastest first.
constexpr const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

// Limits on each output side, inclusive, enforced by check_settings.
constexpr int32_t kMinSide = 16;
constexpr int32_t kMaxSide = 8192;

// Both kinds encode with libx264 in append_video_codec, so they share the crf range and the preset
// list.
bool is_h264(OutputKind kind) {
    return kind == OutputKind::Mp4 || kind == OutputKind::Matroska;
}

// Highest --crf the encoder takes; 0 when it has no such setting.
int32_t max_crf(OutputKind kind) {
    // QuickTime and PngSequence return 0, so check_settings skips the crf range check for them and
    // unused_options reports --crf as unused.
    if (is_h264(kind)) return 51;
    if (kind == OutputKind::WebM) return 63;
    return 0;
}

// Used only when the crf is negative. For QuickTime and PNG the value is computed but never passed
// to those encoders.
int32_t default_crf(OutputKind kind) {
    return kind == OutputKind::WebM ? 31 : 18;
}

// The length of `frames` frames at `fps` in seconds, to the microsecond.
std::string duration_text(uint64_t frames, int32_t fps) {
    // The integer division truncates. For example, 500 frames at 50 fps gives 10000000 us and
    // "10.000000", and 1 frame at 3 fps gives 333333 us and "0.333333". fps must be positive,
    // which check_settings requires.
    const uint64_t us = frames * 1000000u / static_cast<uint64_t>(fps);
    char text[40];
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(us / 1000000),
                  static_cast<unsigned long long>(us % 1000000));
    return text;
}

void append(std::vector<std::string>& args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
}

}  // namespace

void append_scaling(std::vector<std::string>& args, const VideoSettings& s) {
    // Scaling is measured from the raw frames' size (source_width x source_height), not from the
    // show's size, so an output whose frames already have the requested size gets no filter.
    if (s.width == s.source_width && s.height == s.source_height) return;
    // Any value other than Lanczos falls back to nearest-neighbour, which ffmpeg spells
    // "neighbor".
    const char* flags = s.scale == ScaleFilter::Lanczos ? "lanczos" : "neighbor";
    append(args, {"-vf", "scale=" + std::to_string(s.width) + ":" + std::to_string(s.height) +
                             ":flags=" + flags});
}

void append_video_codec(std::vector<std::string>& args, const VideoSettings& s) {
    // A negative crf selects the kind's default, so -1 gives 18 for H.264 and 31 for VP9.
    const std::string crf = std::to_string(s.crf >= 0 ? s.crf : default_crf(s.kind));
    switch (s.kind) {
        case OutputKind::Mp4:
        case OutputKind::Matroska:
            // An empty preset means veryfast. With max_bitrate 4000000 the added options read
            // -maxrate 4000000 -bufsize 8000000; with 0, no cap is added.
            append(args, {"-c:v", "libx264", "-preset", s.preset.empty() ? "veryfast" : s.preset,
                          "-crf", crf, "-pix_fmt", "yuv420p"});
            // A buffer of two seconds at the cap.
            if (s.max_bitrate > 0)
                append(args, {"-maxrate", std::to_string(s.max_bitrate), "-bufsize",
                              std::to_string(2 * s.max_bitrate)});
            break;
        case OutputKind::WebM:
            // Constant quality (no bit-rate cap) at libvpx's usual speed for
            // good quality; rows are encoded in parallel.
            append(args, {"-c:v", "libvpx-vp9", "-crf", crf, "-b:v", "0", "-deadline", "good",
                          "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "yuv420p"});
            break;
        // Neither crf nor preset is passed here, which is why unused_options reports them for this
        // kind.
        case OutputKind::QuickTime:
            append(args, {"-c:v", "prores_ks", "-profile:v", "3", "-vendor", "apl0", "-pix_fmt",
                          "yuv422p10le"});
            break;
        case OutputKind::PngSequence:
            append(args, {"-c:v", "png", "-pix_fmt", "rgb24"});
            break;
    }
}

// QuickTime files and the WAV written beside a PNG sequence get uncompressed 16-bit PCM; the other
// kinds get a fixed bit rate.
void append_audio_codec(std::vector<std::string>& args, OutputKind kind) {
    switch (kind) {
        case OutputKind::Mp4:
        case OutputKind::Matroska:
            append(args, {"-c:a", "aac", "-b:a", "192k"});
            break;
        case OutputKind::WebM:
            append(args, {"-c:a", "libopus", "-b:a", "160k"});
            break;
        case OutputKind::QuickTime:
        case OutputKind::PngSequence:
            append(args, {"-c:a", "pcm_s16le"});
            break;
    }
}

// Maps display modes 0, 1 and 2 to a pixel format and any other mode to null. ffmpeg_arguments
// uses the result without checking it, so it must be given a known mode.
const char* raw_pixel_format(int32_t display_mode) {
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

bool output_kind_for(const std::string& path, OutputKind& kind, std::string& error) {
    if (path.empty()) {
        error = "render needs an output file or folder";
        return false;
    }
    struct stat info {};
    // A trailing slash counts as a folder even if the folder does not exist yet. Without one, stat
    // must find an existing directory.
    if (path.back() == '/' || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        kind = OutputKind::PngSequence;
        return true;
    }
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    std::string extension;
    // A dot counts only after the last slash, so "out.d/clip" has no extension and is rejected.
    // "Clip.MP4" is lowered to ".mp4" and matches.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = path.substr(dot);
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const KindRow& row : kKinds) {
        if (extension == row.extension) {
            kind = row.kind;
            return true;
        }
    }
    error = "cannot render to " + path + ": " +
            (extension.empty() ? std::string("no file type given")
                               : "unknown file type \"" + extension + "\"") +
            "; use .mp4, .mkv, .webm, .mov, or a folder name ending in / for PNG frames";
    return false;
}

bool check_settings(const VideoSettings& s, std::string& error) {
    // The rate is checked first because duration_text divides by it.
    if (s.fps <= 0 || s.fps > 1000) {
        error = "render needs a rate of 1 to 1000 fps";
        return false;
    }
    if (s.width < kMinSide || s.height < kMinSide || s.width > kMaxSide || s.height > kMaxSide) {
        error = "--size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                ": each side must be 16 to 8192 pixels";
        return false;
    }
    // For example, 641x480 passes the range check but fails here.
    if (s.width % 2 != 0 || s.height % 2 != 0) {
        error = "--size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                ": width and height must be even (the video formats store colour at half size)";
        return false;
    }
    // Only kinds that take a crf are range-checked, and a negative crf (the default) is never
    // rejected. For example, crf 60 passes for WebM (up to 63) but fails for Mp4 with "0 to 51".
    if (s.crf >= 0 && max_crf(s.kind) > 0 && s.crf > max_crf(s.kind)) {
        error = "--crf " + std::to_string(s.crf) + ": this encoder takes 0 to " +
                std::to_string(max_crf(s.kind));
        return false;
    }
    // The preset name is checked against the list whatever the kind, so an unknown name fails even
    // for WebM. A known name there is only reported by unused_options.
    if (!s.preset.empty() && std::none_of(std::begin(kPresets), std::end(kPresets),
                                          [&](const char* p) { return s.preset == p; })) {
        error = "--preset " + s.preset +
                ": unknown; use ultrafast, superfast, veryfast, faster, fast, medium, slow, "
                "slower, veryslow or placebo";
        return false;
    }
    return true;
}

// These are warnings only; check_settings has already accepted the settings.
std::vector<std::string> unused_options(const VideoSettings& s) {
    std::vector<std::string> unused;
    if (s.crf >= 0 && max_crf(s.kind) == 0) unused.push_back("--crf");
    if (!s.preset.empty() && !is_h264(s.kind)) unused.push_back("--preset");
    return unused;
}

std::vector<std::string> ffmpeg_arguments(const VideoSettings& s, int32_t display_mode,
                                          uint64_t frames) {
    const bool sound = !s.soundtrack.empty();
    const bool sequence = s.kind == OutputKind::PngSequence;
    // Input 0 is the raw frames on standard input at their own size and rate. The "0:v" map below
    // refers to it.
    std::vector<std::string> args = {
        "ffmpeg",       "-nostdin",
        "-hide_banner", "-loglevel",
        "error",        "-y",
        "-f",           "rawvideo",
        "-pix_fmt",     raw_pixel_format(display_mode),
        "-s",           std::to_string(s.source_width) + "x" + std::to_string(s.source_height),
        "-r",           std::to_string(s.fps),
        "-i",           "pipe:0"};
    // Input 1 is the sound, read from descriptor kSoundDescriptor; FfmpegPipe::start maps that
    // descriptor only when it is given sound_input.
    if (sound) {
        // Already cut at the first frame's time and resampled by quild's own
        // decoder, exactly as the show plays it.
        append(args, {"-f", "s16le", "-ar", std::to_string(kSoundtrackRate), "-ac",
                      std::to_string(kSoundtrackChannels), "-i",
                      "pipe:" + std::to_string(kSoundDescriptor)});
    }

    // The picture.
    append(args, {"-map", "0:v"});
    // The filter and codec options come after -map and before the output name, so they apply to
    // the first output.
    append_scaling(args, s);
    append_video_codec(args, s);
    if (sequence) {
        // -start_number 0 makes the first frame frame_000000.png.
        append(args, {"-start_number", "0", "-f", "image2", s.output + "/" + kFramePattern});
        if (!sound) return args;
        // The soundtrack as a second output of the same ffmpeg, cut to the frames' length.
        append(args, {"-map", "1:a"});
        append_audio_codec(args, s.kind);
        // apad adds silence without end, and -t ends the WAV at the frames' exact length. For
        // example, 500 frames at 50 fps give -t 10.000000.
        append(args, {"-af", "apad", "-t", duration_text(frames, s.fps), "-f", "wav",
                      s.output + "/" + kSoundtrackWav});
        return args;
    }
    if (sound) {
        append(args, {"-map", "1:a"});
        append_audio_codec(args, s.kind);
        // A soundtrack shorter than the show is padded with silence; the
        // video decides the length.
        append(args, {"-af", "apad", "-shortest"});
    }
    // The container is named explicitly with -f, so it follows the kind rather than ffmpeg's
    // reading of the file name. For mp4, +faststart moves the index to the front of the file once
    // writing is done.
    switch (s.kind) {
        case OutputKind::Mp4:
            append(args, {"-movflags", "+faststart", "-f", "mp4"});
            break;
        case OutputKind::Matroska:
            append(args, {"-f", "matroska"});
            break;
        case OutputKind::WebM:
            append(args, {"-f", "webm"});
            break;
        case OutputKind::QuickTime:
            append(args, {"-f", "mov"});
            break;
        case OutputKind::PngSequence:
            break;
    }
    // The output name must come last, after all of its options.
    args.push_back(s.output);
    return args;
}

}  // namespace quild::media
