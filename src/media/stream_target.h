// Where a live stream goes and how ffmpeg is told to send it there.
//
// The target is named by a URL: rtmp:// or rtmps:// (a streaming server: FLV
// with H.264 and AAC), srt:// or udp:// (MPEG-TS), or a path ending in .m3u8
// (HLS: two-second segments and a playlist in that folder, for a browser).
// ffmpeg reads the live show as Matroska on its standard input (see
// live_matroska.h), with the time of every picture and of the sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/encode.h"

namespace quild::media {

enum class StreamKind : uint8_t { Rtmp, Srt, Udp, Hls };

// The kind of stream `url` asks for; false with a reason when it names none.
bool stream_kind_for(const std::string& url, StreamKind& kind, std::string& error);

// The ffmpeg command line that encodes the live show as `video` says (its
// size, scaling, --crf, --preset and bit-rate cap; H.264 and AAC always,
// a key frame every two seconds at its rate) and sends it to `url`.
std::vector<std::string> stream_arguments(const VideoSettings& video, StreamKind kind,
                                          const std::string& url);

// Parses a bit rate: "2500k", "6M" or bits a second ("800000"); false when
// it is not one of these or is below 10k or above 1000M.
bool parse_bitrate(const std::string& text, int64_t& bits_per_second);

}  // namespace quild::media
