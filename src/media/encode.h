// What an offline render writes and how ffmpeg is told to write it.
//
// The kind of output follows the name given: a video file by its extension,
// or a folder (a name ending in '/', or an existing folder) for a numbered PNG
// sequence with the soundtrack beside it as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quild::media {

enum class OutputKind : uint8_t {
    Mp4,          // H.264 + AAC
    Matroska,     // H.264 + AAC in .mkv
    WebM,         // VP9 + Opus
    QuickTime,    // ProRes 422 HQ + 16-bit PCM in .mov, for editing
    PngSequence,  // frame_NNNNNN.png + soundtrack.wav in a folder
};

enum class ScaleFilter : uint8_t { Nearest, Lanczos };

// The show's own picture size; --size scales from it.
inline constexpr int32_t kShowWidth = 640;
inline constexpr int32_t kShowHeight = 480;

// Names of the files written into a PNG-sequence folder.
inline constexpr const char* kFramePattern = "frame_%06d.png";
inline constexpr const char* kSoundtrackWav = "soundtrack.wav";

struct VideoSettings {
    std::string ffmpeg = "ffmpeg";  // the program, looked up in PATH
    OutputKind kind = OutputKind::Mp4;
    std::string output;  // the file (or, for a PNG sequence, folder) ffmpeg writes
    // The soundtrack quild decodes and feeds to ffmpeg as raw samples through
    // the sound pipe; empty: no audio track.
    std::string soundtrack;
    int32_t fps = 50;
    int32_t width = kShowWidth;  // picture size in the output
    int32_t height = kShowHeight;
    // The size of the raw frames quild sends: the show's picture, or an
    // output's picture (--outputs with --output) of its own size.
    int32_t source_width = kShowWidth;
    int32_t source_height = kShowHeight;
    ScaleFilter scale = ScaleFilter::Nearest;
    int32_t crf = -1;    // -1: the encoder's default here
    std::string preset;  // empty: the default here (H.264 only)
    // H.264's highest bit rate (bits a second), for a stream that must fit
    // a line: the quality of `crf`, capped; 0: no cap.
    int64_t max_bitrate = 0;
};

// The kind of output `path` asks for; false with a reason when it names none.
bool output_kind_for(const std::string& path, OutputKind& kind, std::string& error);

// Checks size, quality and preset against the chosen encoder before anything
// runs. False with a reason (one line, without the "quild: " prefix).
bool check_settings(const VideoSettings& settings, std::string& error);

// Options the chosen encoder has no use for (to warn about), e.g. "--preset".
std::vector<std::string> unused_options(const VideoSettings& settings);

// The ffmpeg command line for raw frames of `display_mode` on its standard
// input, the sound (when there is a soundtrack) as raw 44,100 Hz stereo 16-bit
// samples on the sound pipe (kSoundDescriptor), and `frames` frames in all:
// the WAV beside a PNG sequence is cut to their length, the video files end
// with their last frame, and sound that ends early is padded with silence.
std::vector<std::string> ffmpeg_arguments(const VideoSettings& settings, int32_t display_mode,
                                          uint64_t frames);

// The parts of a command line that pick the encoders for `settings`, as
// ffmpeg_arguments writes them (a live stream uses them too): the picture's
// scaling filter when its size differs from the show's, the video encoder
// and the sound encoder.
void append_scaling(std::vector<std::string>& args, const VideoSettings& settings);
void append_video_codec(std::vector<std::string>& args, const VideoSettings& settings);
void append_audio_codec(std::vector<std::string>& args, OutputKind kind);

// ffmpeg's name for the surface layout of a display depth; null when unknown.
const char* raw_pixel_format(int32_t display_mode);

}  // namespace quild::media
