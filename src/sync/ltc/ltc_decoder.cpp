#include "sync/ltc/ltc_decoder.h"

#include <ltc.h>

#include <algorithm>
#include <cmath>

namespace quild::sync {

namespace {

constexpr int kQueueFrames = 32;

}  // namespace

LtcDecoder::LtcDecoder(double sample_rate, int64_t start_us)
    : sample_rate_(sample_rate), anchor_us_(start_us) {
    // The decoder's first guess of samples per frame; it tracks the speed itself.
    decoder_ = ltc_decoder_create(int(std::lround(sample_rate / 25.0)), kQueueFrames);
}

LtcDecoder::~LtcDecoder() {
    if (decoder_ != nullptr) ltc_decoder_free(decoder_);
}

int64_t LtcDecoder::sample_us(int64_t index) const {
    return anchor_us_ + int64_t(std::llround(double(index - anchor_index_) * 1e6 / sample_rate_));
}

int32_t LtcDecoder::write(const float* samples, size_t count, LtcTracker& tracker) {
    return write(samples, count, &tracker, [](void* user, const LtcFrame& frame) {
        static_cast<LtcTracker*>(user)->frame(frame);
    });
}

int32_t LtcDecoder::write(const float* samples, size_t count, void* user,
                          void (*sink)(void* user, const LtcFrame& frame)) {
    if (decoder_ == nullptr) return 0;
    // After a quarter second without a frame the decoder has tuned itself to
    // whatever it heard instead (noise, a hum) and can be slow to find the
    // timecode again when it returns: start it afresh.
    if (written_ - last_frame_end_ > int64_t(sample_rate_ / 4)) {
        LTCDecoder* fresh = ltc_decoder_create(int(std::lround(sample_rate_ / 25.0)), kQueueFrames);
        if (fresh != nullptr) {
            ltc_decoder_free(decoder_);
            decoder_ = fresh;
        }
        last_frame_end_ = written_;
    }
    int32_t frames = 0;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(clipped_.size(), count - done);
        for (size_t i = 0; i < n; ++i) {
            const float x = samples[done + i];
            clipped_[i] = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
        }
        ltc_decoder_write_float(decoder_, clipped_.data(), n, written_);
        written_ += int64_t(n);
        done += n;
        frames += hand_on(user, sink);
    }
    return frames;
}

// Every frame the decoder has found, to the sink.
int32_t LtcDecoder::hand_on(void* user, void (*sink)(void* user, const LtcFrame& frame)) {
    int32_t frames = 0;
    LTCFrameExt ext;
    while (ltc_decoder_read(decoder_, &ext) > 0) {
        if (ext.reverse) continue;  // timecode played backwards is not followed
        SMPTETimecode stime;
        ltc_frame_to_time(&stime, &ext.ltc, 0);
        LtcFrame frame;
        frame.tc = Timecode{stime.hours, stime.mins, stime.secs, stime.frame};
        frame.drop_frame = ext.ltc.dfbit != 0;
        frame.start_us = sample_us(ext.off_start);
        // off_end is the frame's last sample: the frame ends one sample later.
        frame.end_us = sample_us(ext.off_end + 1);
        last_frame_end_ = ext.off_end + 1;
        sink(user, frame);
        ++frames;
    }
    return frames;
}

}  // namespace quild::sync
