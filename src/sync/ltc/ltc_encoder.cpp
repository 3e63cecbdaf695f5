#include "sync/ltc/ltc_encoder.h"

#include <ltc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quild::sync {

namespace {

// A block this many samples off the last one's end is kept in step, not a jump.
constexpr int64_t kSlipSamples = 2;

LTC_TV_STANDARD standard_of(TimecodeRate rate) {
    switch (rate) {
        case TimecodeRate::Fps24:
            return LTC_TV_FILM_24;
        case TimecodeRate::Fps25:
            return LTC_TV_625_50;
        default:
            return LTC_TV_525_60;
    }
}

}  // namespace

LtcEncoder::LtcEncoder(TimecodeRate rate, int32_t sample_rate, double volume_db)
    : rate_(rate), sample_rate_(sample_rate) {
    switch (rate) {
        case TimecodeRate::Fps24:
            fps_num_ = 24;
            break;
        case TimecodeRate::Fps25:
            fps_num_ = 25;
            break;
        case TimecodeRate::Fps2997Drop:
            fps_num_ = 30000;
            fps_den_ = 1001;
            break;
        case TimecodeRate::Fps30:
            fps_num_ = 30;
            break;
    }
    encoder_ =
        ltc_encoder_create(double(sample_rate), frames_per_second(rate), standard_of(rate), 0);
    if (encoder_ == nullptr) return;
    ltc_encoder_set_volume(encoder_, volume_db);
    amplitude_ = float(std::pow(10.0, volume_db / 20.0));
    // The drop-frame flag travels in every frame at 29.97.
    LTCFrame frame;
    ltc_encoder_get_frame(encoder_, &frame);
    frame.dfbit = rate == TimecodeRate::Fps2997Drop ? 1 : 0;
    ltc_encoder_set_frame(encoder_, &frame);
    // A frame is at most one sample longer than its nominal length.
    frame_.assign(size_t(frame_start(1) + 2), 0.0f);
}

LtcEncoder::~LtcEncoder() {
    if (encoder_ != nullptr) ltc_encoder_free(encoder_);
}

int64_t LtcEncoder::frame_start(int64_t n) const {
    return n * sample_rate_ * fps_den_ / fps_num_;
}

int64_t LtcEncoder::frame_at(int64_t position) const {
    int64_t n = position * fps_num_ / (int64_t(sample_rate_) * fps_den_);
    while (frame_start(n + 1) <= position) ++n;
    while (n > 0 && frame_start(n) > position) --n;
    return n;
}

// Frame n's samples, made exactly as long as its place on the line: libltc
// spreads 29.97's fractional samples its own way, so a frame it makes a
// sample shorter holds its last level one more sample, and one a sample
// longer loses its last.
void LtcEncoder::encode(int64_t n, bool fresh) {
    const Timecode tc = timecode_of(n, rate_);
    SMPTETimecode stime{};
    std::memcpy(stime.timezone, "+0000", 6);
    stime.months = 1;
    stime.days = 1;
    stime.hours = tc.hours;
    stime.mins = tc.minutes;
    stime.secs = tc.seconds;
    stime.frame = tc.frames;
    ltc_encoder_set_timecode(encoder_, &stime);
    ltc_encoder_encode_frame(encoder_);
    ltcsnd_sample_t* made = nullptr;
    const int32_t count = std::max(ltc_encoder_get_bufferptr(encoder_, &made, 1), 0);
    // libltc starts every frame with a transition away from where it ended
    // the one before; a fresh frame must move away from the level written last.
    if (fresh && last_out_ != 0.0f && made_last_ != 0.0f)
        sign_ = (last_out_ > 0.0f) == (made_last_ > 0.0f) ? 1.0f : -1.0f;
    const size_t length = size_t(frame_start(n + 1) - frame_start(n));
    const size_t copied = std::min(length, size_t(count));
    for (size_t i = 0; i < copied; ++i) frame_[i] = (float(made[i]) - 128.0f) / 127.0f;
    const float last = copied > 0 ? frame_[copied - 1] : 0.0f;
    std::fill(frame_.begin() + ptrdiff_t(copied), frame_.begin() + ptrdiff_t(length), last);
    if (count > 0) made_last_ = (float(made[count - 1]) - 128.0f) / 127.0f;
    encoded_ = n;
}

void LtcEncoder::silence(float* out, size_t count) {
    std::fill(out, out + count, 0.0f);
    last_out_ = 0.0f;
    next_ = -1;
}

void LtcEncoder::write(int64_t position, float* out, size_t count) {
    const bool slip = next_ >= 0 && std::llabs(position - next_) <= kSlipSamples;
    if (slip && encoded_ >= 0 && position < frame_start(encoded_)) position = next_;
    if (position != next_ && !slip) {
        const int64_t n = position >= 0 ? frame_at(position) : -1;
        gap_until_ = n >= 0 && position == frame_start(n) ? position : frame_start(n + 1);
        held_ = last_out_ > 0.0f ? -amplitude_ : last_out_ < 0.0f ? amplitude_ : 0.0f;
        encoded_ = -1;
    }
    next_ = position + int64_t(count);
    if (encoder_ == nullptr) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    while (count > 0) {
        size_t take = 0;
        if (position < gap_until_) {
            take = size_t(std::min<int64_t>(int64_t(count), gap_until_ - position));
            std::fill(out, out + take, held_);
        } else {
            const int64_t n = frame_at(position);
            if (n != encoded_) encode(n, encoded_ != n - 1);
            const int64_t offset = position - frame_start(n);
            take = size_t(std::min<int64_t>(int64_t(count), frame_start(n + 1) - position));
            for (size_t i = 0; i < take; ++i) out[i] = sign_ * frame_[size_t(offset) + i];
        }
        last_out_ = out[take - 1];
        out += take;
        count -= take;
        position += int64_t(take);
    }
}

}  // namespace quild::sync
