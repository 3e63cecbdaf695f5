// What the clip reader's files share of ffmpeg's libraries: owning handles,
// a demuxer over a clip's bytes (a file, a pack member inside one, memory),
// the decoder as quild sets it up, and the index of a clip (ClipMedia).
// Only media/clip/*.cpp include this; everything above sees clip_media.h.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/clip/clip_media.h"

namespace quild::media {

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ParamsFree {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using ParamsPtr = std::unique_ptr<AVCodecParameters, ParamsFree>;

// A demuxer reading a clip's bytes through quild's own I/O, so that a pack
// member is read in place and a file never past its part.
class AvInput {
  public:
    AvInput() = default;
    ~AvInput();
    AvInput(const AvInput&) = delete;
    AvInput& operator=(const AvInput&) = delete;

    // False with the reason when the bytes cannot be read or are no
    // container libavformat knows. `name` helps it guess the format.
    bool open(const ClipBytes& bytes, const std::string& name, std::string& why);
    AVFormatContext* format() const { return format_; }

    // The I/O state the callbacks read (public for them).
    struct Source {
        std::FILE* file = nullptr;
        uint64_t start = 0;  // where the clip's bytes begin in `file`
        uint64_t size = 0;
        uint64_t at = 0;  // read position within the clip's bytes
        std::shared_ptr<const std::vector<uint8_t>> memory;
    };

  private:
    Source source_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// A decoder for `params` as clips use it: software, one thread, bit-exact.
CodecPtr open_clip_decoder(const AVCodecParameters* params, std::string& why);

// ffmpeg's text for an error code.
std::string av_error_text(int code);

// A keyframe in decode order: where decoding may begin.
struct ClipKeyframe {
    int64_t pts = 0;
    int64_t dts = 0;
};

struct ClipMedia {
    ClipSummary summary;
    ClipBytes bytes;                  // a clip file's
    std::string name;                 // its file name, for ffmpeg's guess of the format
    std::string label;                // what warnings call it ("clip.loop.mp4")
    std::vector<ClipBytes> pictures;  // a picture sequence's, frame 0 first
    ParamsPtr params;                 // the video stream's codec parameters
    int32_t stream = 0;               // its index in the container
    int64_t tb_num = 1;               // its time base
    int64_t tb_den = 1;
    std::vector<int64_t> pts;             // every frame's presentation time, ascending
    std::vector<int32_t> seek_from;       // per frame: the keyframe to decode it from
    std::vector<ClipKeyframe> keyframes;  // ascending in pts
    // One warning about damaged frames per clip and run.
    mutable std::atomic<bool> warned{false};
};

// The index of the frame whose presentation time is `pts`, or -1.
int64_t clip_frame_of_pts(const ClipMedia& media, int64_t pts);

}  // namespace quild::media
