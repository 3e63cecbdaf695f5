// Opening a clip: its video stream, an index of every frame from one read of
// its packets, and a first frame decoded to show that it plays.
#include <algorithm>
#include <cmath>

#include "media/clip/clip_av.h"
#include "media/clip/clip_decoder.h"

namespace quild::media {
namespace {

// Reading stops once this many video packets are kept; the last read then succeeded, so no read
// warning is given, though the frames past it are not indexed.
constexpr size_t kMaxFrames = 4'000'000;      // 44 hours at 25 frames a second
constexpr int64_t kFallbackFrameUs = 40000;   // a frame's length when nothing says (25 fps)
constexpr int64_t kFirstFrameTries = 1000;    // frames tried for the first one that decodes
constexpr int64_t kMostPixels = 8192 * 4320;  // 8K: a larger picture is refused

// One packet of the video stream, in decode order.
struct Seen {
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    bool key = false;
};

// Time-base ticks times tb_num times a million, in 128 bits so that no clip's pts overflows; both
// roundings and the exact compare in clip_frame_at use it.
__int128 scaled(int64_t ticks, const ClipMedia& media) {
    return __int128(ticks) * media.tb_num * 1000000;
}

// us from ticks of the time base, rounded down.
int64_t ticks_to_us(int64_t ticks, const ClipMedia& media) {
    const __int128 n = scaled(ticks, media);
    // Integer division truncates toward zero, so a negative quotient with a remainder is lowered
    // once: n = -7, den = 2 gives -3, then -4, the floor of -3.5.
    __int128 q = n / media.tb_den;
    if (n % media.tb_den != 0 && n < 0) --q;
    return int64_t(q);
}

// us from ticks, rounded up: the first whole microsecond at or after them.
int64_t ticks_to_us_up(int64_t ticks, const ClipMedia& media) {
    const __int128 n = scaled(ticks, media);
    // The mirror of ticks_to_us: n = 7, den = 2 gives 3, then 4, the ceiling of 3.5.
    __int128 q = n / media.tb_den;
    if (n % media.tb_den != 0 && n > 0) ++q;
    return int64_t(q);
}

// The index made from the packets: frames in presentation order, keyframes,
// and for each frame the keyframe to decode it from.
void build_index(ClipMedia& media, const std::vector<Seen>& seen) {
    for (const Seen& s : seen) media.pts.push_back(s.pts);
    // Sorting and dropping duplicates puts frames in presentation order; two packets with one pts
    // count as a single frame.
    std::sort(media.pts.begin(), media.pts.end());
    media.pts.erase(std::unique(media.pts.begin(), media.pts.end()), media.pts.end());
    for (const Seen& s : seen)
        if (s.key) media.keyframes.push_back({s.pts, s.dts});
    // With no packet flagged as a key, the first packet in decode order stands in, so every frame
    // has a keyframe to decode from.
    if (media.keyframes.empty()) media.keyframes.push_back({seen.front().pts, seen.front().dts});
    std::sort(media.keyframes.begin(), media.keyframes.end(),
              [](const ClipKeyframe& a, const ClipKeyframe& b) { return a.pts < b.pts; });
    std::vector<int64_t> counts(media.keyframes.size(), 0);
    // Each frame is given the last keyframe whose pts is at or before its own; frames before the
    // first keyframe get keyframe 0. With keyframes at pts 0 and 50, pts 30 gives keyframe 0 and
    // pts 50 keyframe 1. Counting the frames per keyframe gives longest_gop.
    for (const int64_t pts : media.pts) {
        const auto after =
            std::upper_bound(media.keyframes.begin(), media.keyframes.end(), pts,
                             [](int64_t p, const ClipKeyframe& k) { return p < k.pts; });
        const auto k = int32_t(std::max<ptrdiff_t>(after - media.keyframes.begin() - 1, 0));
        media.seek_from.push_back(k);
        ++counts[size_t(k)];
    }
    media.summary.longest_gop = *std::max_element(counts.begin(), counts.end());
}

// The length from the first frame to the end of the last: the last frame
// lasts as its packet says, else as the frame before it did.
void measure(ClipMedia& media, const std::vector<Seen>& seen, const AVStream& stream) {
    ClipSummary& s = media.summary;
    s.frames = int64_t(media.pts.size());
    int64_t last_duration = 0;
    // When several packets share the last pts, the last of them in decode order gives the
    // duration.
    for (const Seen& p : seen)
        if (p.pts == media.pts.back()) last_duration = p.duration;
    if (last_duration <= 0 && media.pts.size() > 1)
        last_duration = media.pts.back() - media.pts[media.pts.size() - 2];
    const int64_t start = media.pts.front();
    // With a time base of 1/25 and pts 0 to 99 each lasting 1 tick: 3,960,000 us to the last
    // frame, plus 40,000 for its length, is 4,000,000 us; frame_us is 40,000 and fps 25.
    int64_t end_us = ticks_to_us(media.pts.back() - start, media);
    end_us += last_duration > 0 ? std::max<int64_t>(ticks_to_us(last_duration, media), 1)
                                : kFallbackFrameUs;
    s.length_us = end_us;
    s.frame_us = std::max<int64_t>(s.length_us / s.frames, 1);
    s.fps = double(s.frames) * 1e6 / double(s.length_us);
    // nb_frames is 0 when the header does not say, and the end-early warning never fires then.
    s.announced = stream.nb_frames;
}

// Decodes frames from the start until one comes out whole, for its size and
// as proof that the clip plays.
bool first_frame(const std::shared_ptr<ClipMedia>& media, std::string& why) {
    ClipDecoder decoder(media);
    if (!decoder.start_at(0)) {
        std::string ignored;
        // Opening the decoder again tells a missing decoder, whose own reason is passed on, from a
        // stream that fails to start.
        why = open_clip_decoder(media->params.get(), ignored) ? "cannot be read from its start"
                                                              : ignored;
        return false;
    }
    ClipDecoder::Decoded decoded;
    // Frames that come out null or damaged are passed over, up to kFirstFrameTries of them; the
    // size is checked again here on the picture that actually decoded.
    for (int64_t n = 0; n < kFirstFrameTries && decoder.next(decoded); ++n) {
        if (decoded.frame == nullptr || decoded.damaged) continue;
        if (int64_t(decoded.frame->width) * decoded.frame->height > kMostPixels) {
            why = "its pictures are larger than 8K (8192 x 4320)";
            return false;
        }
        media->summary.width = decoded.frame->width;
        media->summary.height = decoded.frame->height;
        return true;
    }
    why = "no frame of it can be decoded";
    return false;
}

// A probe with a null media, so the clip is refused with `why` as the reason.
ClipProbe refused(std::string why) {
    ClipProbe probe;
    probe.reason = std::move(why);
    return probe;
}

std::string count_text(int64_t n) {
    return std::to_string(n);
}

}  // namespace

ClipProbe probe_clip(const ClipBytes& bytes, std::string label) {
    auto media = std::make_shared<ClipMedia>();
    media->label = std::move(label);
    media->bytes = bytes;
    // A clip held in memory has no path, so warnings and the demuxer name it "clip".
    media->name = bytes.memory ? "clip" : bytes.path;
    AvInput input;
    std::string why;
    if (!input.open(bytes, media->name, why)) return refused(why);
    AVFormatContext* format = input.format();
    if (avformat_find_stream_info(format, nullptr) < 0)
        return refused("its streams cannot be read");
    const int stream_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_index < 0) return refused("it holds no video");
    const AVStream& stream = *format->streams[stream_index];
    // A stream marked as an attached picture is a single cover image, not video, so it is refused.
    if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC)
        return refused("it holds no video, only a cover picture");
    if (int64_t(stream.codecpar->width) * stream.codecpar->height > kMostPixels)
        return refused("its pictures are larger than 8K (8192 x 4320)");
    media->stream = stream_index;
    // A time base with a zero or negative part becomes 1 there, so no division by tb_den is by
    // zero.
    media->tb_num = std::max(stream.time_base.num, 1);
    media->tb_den = std::max(stream.time_base.den, 1);
    media->params.reset(avcodec_parameters_alloc());
    if (!media->params || avcodec_parameters_copy(media->params.get(), stream.codecpar) < 0)
        return refused("out of memory");

    std::vector<Seen> seen;
    PacketPtr packet(av_packet_alloc());
    int r = 0;
    // A packet that cannot be allocated ends the loop at once, leaving `seen` empty and the clip
    // refused below; `r` keeps the last read's result for the warning.
    while (packet && seen.size() < kMaxFrames && (r = av_read_frame(format, packet.get())) >= 0) {
        if (packet->stream_index == stream_index) {
            // A packet with no pts is placed by its dts; one with neither has no time and is not
            // indexed.
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (pts != AV_NOPTS_VALUE) {
                const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
                seen.push_back(
                    {pts, dts, packet->duration, (packet->flags & AV_PKT_FLAG_KEY) != 0});
            }
        }
        // The packet is reused for each read, so it is released every time round, whichever stream
        // it belongs to.
        av_packet_unref(packet.get());
    }
    if (seen.empty()) return refused("it holds no video frame with a time");
    build_index(*media, seen);
    measure(*media, seen, stream);
    ClipSummary& s = media->summary;
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    // Without an installed decoder the codec still gets a name, and first_frame then refuses the
    // clip.
    s.codec = codec != nullptr ? codec->name : avcodec_get_name(stream.codecpar->codec_id);
    s.container = format->iformat->name;
    if (!first_frame(media, why)) return refused(why);

    ClipProbe probe;
    // A file that ends one frame short of its header is let pass: announcing 250 and holding 249
    // gives no warning, holding 248 does.
    if (r < 0 && r != AVERROR_EOF)
        probe.warning = "it cannot be read to its end (" + av_error_text(r) + "); it plays " +
                        count_text(s.frames) + " frames";
    else if (s.announced > s.frames + 1)
        probe.warning = "the file ends early: it has " + count_text(s.frames) + " of the " +
                        count_text(s.announced) + " frames it announces";
    probe.summary = s;
    probe.media = std::move(media);
    return probe;
}

ClipProbe probe_sequence(std::vector<ClipBytes> pictures, std::string label) {
    if (pictures.empty()) return refused("no picture of the sequence is there");
    auto media = std::make_shared<ClipMedia>();
    media->label = std::move(label);
    AvInput input;
    std::string why;
    // Only the first picture is opened here; its stream 0 supplies the codec parameters and the
    // size check for the whole sequence.
    if (!input.open(pictures.front(), pictures.front().path, why)) return refused(why);
    AVFormatContext* format = input.format();
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams < 1 ||
        format->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return refused("its first picture cannot be read");
    media->params.reset(avcodec_parameters_alloc());
    if (!media->params ||
        avcodec_parameters_copy(media->params.get(), format->streams[0]->codecpar) < 0)
        return refused("out of memory");
    if (int64_t(media->params->width) * media->params->height > kMostPixels)
        return refused("its pictures are larger than 8K (8192 x 4320)");
    ClipSummary& s = media->summary;
    s.sequence = true;
    s.frames = int64_t(pictures.size());
    s.fps = 25.0;
    s.frame_us = kFallbackFrameUs;
    s.length_us = s.frames * kFallbackFrameUs;
    s.longest_gop = 1;
    s.container = "picture sequence";
    const AVCodec* codec = avcodec_find_decoder(media->params->codec_id);
    s.codec = codec != nullptr ? codec->name : avcodec_get_name(media->params->codec_id);
    // Frame k has pts k and is its own keyframe, so each picture decodes alone and longest_gop is
    // 1.
    for (int64_t k = 0; k < s.frames; ++k) {
        media->pts.push_back(k);
        media->seek_from.push_back(int32_t(k));
        media->keyframes.push_back({k, k});
    }
    media->pictures = std::move(pictures);
    if (!first_frame(media, why)) return refused(why);
    ClipProbe probe;
    probe.summary = s;
    probe.media = std::move(media);
    return probe;
}

const ClipSummary& clip_summary(const ClipMedia& media) {
    return media.summary;
}

int64_t clip_frame_at(const ClipMedia& media, int64_t at_us, double fps) {
    const auto frames = int64_t(media.pts.size());
    if (frames == 0 || at_us <= 0) return 0;
    if (media.summary.sequence) {
        // Sequence frames are placed by the fps passed in, kept to 1 to 240: at 1,000,000 us and
        // 25 fps this is frame 25. The cap at 1e15 keeps the conversion to int64 in range.
        const double k = std::floor(double(at_us) * std::clamp(fps, 1.0, 240.0) / 1e6);
        return std::clamp<int64_t>(int64_t(std::min(k, 1e15)), 0, frames - 1);
    }
    // The last frame whose time, (pts - first) * tb, is at or before at_us:
    // compared exactly, as (pts - first) * num * 1e6 <= at_us * den.
    const int64_t first = media.pts.front();
    // Both sides are scaled to whole numbers, so nothing is lost to rounding. With a time base of
    // 1/25 and the first pts 0, 79,999 us gives a limit of 1,999,975, which pts 2 (2,000,000)
    // passes, so it is frame 1; 80,000 us gives frame 2.
    const __int128 limit = __int128(at_us) * media.tb_den;
    const auto after = std::upper_bound(
        media.pts.begin(), media.pts.end(), limit,
        [&](const __int128& l, int64_t pts) { return scaled(pts - first, media) > l; });
    return std::max<int64_t>(after - media.pts.begin() - 1, 0);
}

// The inverse of clip_frame_at: frame 2 at a time base of 1/25 is 80,000 us. For a sequence at 30
// fps, frame 1 is 33,334 us, and clip_frame_at gives 1 there but 0 at 33,333.
int64_t clip_frame_time(const ClipMedia& media, int64_t index, double fps) {
    if (media.pts.empty()) return 0;
    index = std::clamp<int64_t>(index, 0, int64_t(media.pts.size()) - 1);
    // The first whole microsecond the frame shows at.
    if (media.summary.sequence)
        return int64_t(std::ceil(double(index) * 1e6 / std::clamp(fps, 1.0, 240.0)));
    return ticks_to_us_up(media.pts[size_t(index)] - media.pts.front(), media);
}

}  // namespace quild::media
