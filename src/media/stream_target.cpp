#include "media/stream_target.h"

#include <cerrno>
#include <cstdlib>

namespace quild::media {

namespace {

constexpr int32_t kKeyFrameSeconds = 2;
constexpr int64_t kMinBitrate = 10'000;
constexpr int64_t kMaxBitrate = 1'000'000'000;

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool ends_with(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// The folder of an HLS playlist path ("." for a bare name).
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// MPEG-TS over UDP in datagrams of seven transport packets, the size
// receivers expect, unless the URL says otherwise.
std::string udp_url(const std::string& url) {
    if (url.find("pkt_size=") != std::string::npos) return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "pkt_size=1316";
}

}  // namespace

bool stream_kind_for(const std::string& url, StreamKind& kind, std::string& error) {
    if (starts_with(url, "rtmp://") || starts_with(url, "rtmps://")) {
        kind = StreamKind::Rtmp;
    } else if (starts_with(url, "srt://")) {
        kind = StreamKind::Srt;
    } else if (starts_with(url, "udp://")) {
        kind = StreamKind::Udp;
    } else if (url.find("://") == std::string::npos && ends_with(url, ".m3u8")) {
        kind = StreamKind::Hls;
    } else {
        error = "cannot stream to " + url +
                ": use rtmp://HOST/APP/KEY, srt://HOST:PORT, udp://HOST:PORT or DIR/index.m3u8";
        return false;
    }
    return true;
}

std::vector<std::string> stream_arguments(const VideoSettings& video, StreamKind kind,
                                          const std::string& url) {
    std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        // The live show's own stream: its tracks are known from its head,
        // so ffmpeg need not look into the first seconds to start.
        "-probesize", "32", "-analyzeduration", "0", "-f", "matroska", "-i", "pipe:0", "-map",
        "0:v", "-map", "0:a"};
    append_scaling(args, video);
    VideoSettings h264 = video;
    h264.kind = OutputKind::Mp4;
    append_video_codec(args, h264);
    // Each picture keeps the time it was presented at: a picture left out
    // is not made up by repeating another.
    const std::string key_frames = std::to_string(kKeyFrameSeconds * video.fps);
    args.insert(args.end(), {"-fps_mode", "passthrough", "-g", key_frames});
    append_audio_codec(args, OutputKind::Mp4);
    switch (kind) {
        case StreamKind::Rtmp:
            args.insert(args.end(), {"-f", "flv", url});
            break;
        case StreamKind::Srt:
            args.insert(args.end(), {"-f", "mpegts", url});
            break;
        case StreamKind::Udp:
            args.insert(args.end(), {"-f", "mpegts", udp_url(url)});
            break;
        case StreamKind::Hls:
            // Every segment stays listed, so the folder holds the whole show
            // once it ends.
            args.insert(args.end(),
                        {"-f", "hls", "-hls_time", std::to_string(kKeyFrameSeconds),
                         "-hls_list_size", "0", "-hls_flags", "independent_segments",
                         "-hls_segment_filename", folder_of(url) + "/segment_%05d.ts", url});
            break;
    }
    return args;
}

bool parse_bitrate(const std::string& text, int64_t& bits_per_second) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str()) return false;
    double scale = 1;
    const std::string unit(end);
    if (unit == "k" || unit == "K") {
        scale = 1e3;
    } else if (unit == "M" || unit == "m") {
        scale = 1e6;
    } else if (!unit.empty()) {
        return false;
    }
    const double bits = value * scale;
    if (!(bits >= double(kMinBitrate) && bits <= double(kMaxBitrate))) return false;
    bits_per_second = int64_t(bits);
    return true;
}

}  // namespace quild::media
