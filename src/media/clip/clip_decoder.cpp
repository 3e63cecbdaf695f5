#include "media/clip/clip_decoder.h"

#include <algorithm>

namespace quild::media {
namespace {

constexpr int kSeekTries = 3;           // earlier keyframes tried when a seek lands past one
constexpr int kPacketsToFind = 100000;  // packets read after a seek to find the clip's stream

int64_t packet_time(const AVPacket& packet) {
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

}  // namespace

ClipDecoder::ClipDecoder(std::shared_ptr<const ClipMedia> media)
    : media_(std::move(media)), packet_(av_packet_alloc()), frame_(av_frame_alloc()) {}

ClipDecoder::~ClipDecoder() = default;

bool ClipDecoder::open() {
    std::string why;
    if (!codec_) codec_ = open_clip_decoder(media_->params.get(), why);
    if (!codec_ || !packet_ || !frame_) return false;
    if (media_->summary.sequence) return true;
    input_ = std::make_unique<AvInput>();
    if (!input_->open(media_->bytes, media_->name, why) ||
        avformat_find_stream_info(input_->format(), nullptr) < 0 ||
        media_->stream >= int32_t(input_->format()->nb_streams)) {
        input_.reset();
        return false;
    }
    return true;
}

// Seeks so that decoding passes `keyframe`: to it, or before it when the
// container lands past it (then earlier keyframes are tried, and last the
// start of the file, opened again).
bool ClipDecoder::seek_to(const ClipKeyframe& keyframe) {
    held_packet_ = false;
    draining_ = false;
    avcodec_flush_buffers(codec_.get());
    const auto& keys = media_->keyframes;
    auto at = std::lower_bound(keys.begin(), keys.end(), keyframe.pts,
                               [](const ClipKeyframe& k, int64_t pts) { return k.pts < pts; });
    for (int tries = 0; tries < kSeekTries && at != keys.end(); ++tries) {
        // The keyframe's presentation time: an index by presentation time
        // (Matroska's cues) lands on it, one by decoding time (MP4's) on it
        // too, its decoding time being earlier. Its decoding time would land
        // a Matroska seek a whole stretch of frames early.
        const int64_t ts = at->pts;
        if (av_seek_frame(input_->format(), media_->stream, ts, AVSEEK_FLAG_BACKWARD) < 0) break;
        int read = 0;
        while (read++ < kPacketsToFind && av_read_frame(input_->format(), packet_.get()) >= 0) {
            if (packet_->stream_index == media_->stream) break;
            av_packet_unref(packet_.get());
        }
        if (packet_->stream_index != media_->stream || packet_->data == nullptr) break;
        const bool before = packet_->dts != AV_NOPTS_VALUE ? packet_->dts <= keyframe.dts
                                                           : packet_time(*packet_) <= keyframe.pts;
        if (before) {
            held_packet_ = true;
            return true;
        }
        av_packet_unref(packet_.get());
        if (at == keys.begin()) break;
        --at;
    }
    // From the start of the file.
    av_packet_unref(packet_.get());
    avcodec_flush_buffers(codec_.get());
    return open();
}

void ClipDecoder::skip_before(int64_t until, const int64_t* keep, int32_t keep_count) {
    until_ = until;
    keep_count_ = std::clamp(keep_count, 0, int32_t(std::size(keep_)));
    std::copy(keep, keep + keep_count_, keep_);
}

bool ClipDecoder::unwanted(const AVPacket& packet) const {
    if (packet.pts == AV_NOPTS_VALUE) return false;
    const int64_t index = clip_frame_of_pts(*media_, packet.pts);
    return index >= 0 && index < until_ &&
           std::find(keep_, keep_ + keep_count_, index) == keep_ + keep_count_;
}

bool ClipDecoder::start_at(int64_t index) {
    running_ = false;
    until_ = -1;
    const int64_t frames = int64_t(media_->pts.size());
    if (frames == 0) return false;
    index = std::clamp<int64_t>(index, 0, frames - 1);
    if (!codec_ && !open()) return false;
    if (media_->summary.sequence) {
        keyframe_ = int32_t(index);
        next_picture_ = index;
        last_ = index - 1;
        running_ = true;
        return true;
    }
    if (!input_ && !open()) return false;
    const int32_t keyframe = media_->seek_from[size_t(index)];
    if (!seek_to(media_->keyframes[size_t(keyframe)])) return false;
    keyframe_ = keyframe;
    last_ = -1;
    running_ = true;
    return true;
}

bool ClipDecoder::next(Decoded& out) {
    if (!running_) return false;
    if (media_->summary.sequence) return next_picture(out);
    AVCodecContext* codec = codec_.get();
    for (;;) {
        int r = avcodec_receive_frame(codec, frame_.get());
        if (r == 0) {
            const int64_t ts = frame_->best_effort_timestamp != AV_NOPTS_VALUE
                                   ? frame_->best_effort_timestamp
                                   : frame_->pts;
            const int64_t index = clip_frame_of_pts(*media_, ts);
            // Frames decoded from before the run's keyframe (a seek lands
            // early) are not this run's: they may lack their references.
            if (index < 0 || index <= last_ || media_->seek_from[size_t(index)] < keyframe_)
                continue;
            last_ = index;
            out.index = index;
            out.damaged =
                frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT);
            out.frame = frame_.get();
            return true;
        }
        if (r != AVERROR(EAGAIN) || draining_) {
            running_ = false;
            return false;
        }
        if (!held_packet_ && av_read_frame(input_->format(), packet_.get()) < 0) {
            avcodec_send_packet(codec, nullptr);
            draining_ = true;
            continue;
        }
        held_packet_ = false;
        if (packet_->stream_index == media_->stream) {
            // A packet the decoder refuses is a damaged part of the file: its
            // frames do not come out, and the player shows the frame before.
            codec->skip_frame = unwanted(*packet_) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            r = avcodec_send_packet(codec, packet_.get());
            if (r == AVERROR(ENOMEM)) running_ = false;
        }
        av_packet_unref(packet_.get());
        if (!running_) return false;
    }
}

bool ClipDecoder::next_picture(Decoded& out) {
    const int64_t frames = int64_t(media_->pictures.size());
    if (next_picture_ >= frames) {
        running_ = false;
        return false;
    }
    const int64_t k = next_picture_++;
    out.index = k;
    out.frame = nullptr;
    out.damaged = true;
    last_ = k;
    AvInput picture;
    std::string why;
    const ClipBytes& bytes = media_->pictures[size_t(k)];
    if (!picture.open(bytes, bytes.path, why)) return true;
    AVCodecContext* codec = codec_.get();
    while (av_read_frame(picture.format(), packet_.get()) >= 0) {
        const bool sent = avcodec_send_packet(codec, packet_.get()) >= 0;
        av_packet_unref(packet_.get());
        if (sent) break;
    }
    int r = avcodec_receive_frame(codec, frame_.get());
    if (r == AVERROR(EAGAIN)) {
        avcodec_send_packet(codec, nullptr);
        r = avcodec_receive_frame(codec, frame_.get());
    }
    avcodec_flush_buffers(codec);
    if (r == 0) {
        out.frame = frame_.get();
        out.damaged = frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT);
    }
    return true;
}

}  // namespace quild::media
