// LTC test signals made with libltc's encoder: runs of timecode, forwards or
// played backwards, at one rate or changing rate, silences, quieter, hotter,
// faster or noisy variants, at 48 kHz mono, with the true source time of
// every sample kept beside them.
#pragma once

#include <ltc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sync/timecode.h"

namespace quild::test {

struct LtcPiece {
    bool silence = false;
    double seconds = 1.0;   // how long the piece lasts at the source's speed
    sync::Timecode start;   // the first frame's label
    bool own_rate = false;  // at `rate` rather than the plan's
    sync::TimecodeRate rate = sync::TimecodeRate::Fps25;
    bool backwards = false;  // played in reverse: labels count down from `start`
};

struct LtcSignalPlan {
    sync::TimecodeRate rate = sync::TimecodeRate::Fps25;
    double volume_db = -3.0;  // libltc's default level
    double gain = 1.0;        // then multiplied by this (past full scale: a hot recording)
    double speed = 1.0;       // source time per real time
    double noise = 0.0;       // peak of white noise added (full scale 1)
    std::vector<LtcPiece> pieces;
};

struct LtcSignal {
    static constexpr double kSampleRate = 48000.0;
    std::vector<float> samples;
    // Per piece: its first sample, its sample count, and the source time (ms)
    // at its first sample (-1 for a silence).
    struct Span {
        int64_t first = 0;
        int64_t count = 0;
        double start_ms = -1;
        double direction = 1;  // -1: played backwards
        sync::TimecodeRate rate = sync::TimecodeRate::Fps25;
    };
    std::vector<Span> spans;
    double speed = 1.0;

    // The true source time at sample `n`, or -1 in a silence.
    double truth_ms(int64_t n) const {
        for (const Span& s : spans) {
            if (n >= s.first && n < s.first + s.count)
                return s.start_ms < 0 ? -1
                                      : s.start_ms + s.direction * double(n - s.first) * 1000.0 /
                                                         kSampleRate * speed;
        }
        return -1;
    }
    // The piece sample `n` lies in, or -1.
    int32_t piece_at(int64_t n) const {
        for (size_t i = 0; i < spans.size(); ++i)
            if (n >= spans[i].first && n < spans[i].first + spans[i].count) return int32_t(i);
        return -1;
    }
};

inline LTC_TV_STANDARD ltc_standard(sync::TimecodeRate rate) {
    return rate == sync::TimecodeRate::Fps25   ? LTC_TV_625_50
           : rate == sync::TimecodeRate::Fps24 ? LTC_TV_FILM_24
                                               : LTC_TV_525_60;
}

inline LtcSignal make_ltc_signal(const LtcSignalPlan& plan) {
    LtcSignal signal;
    signal.speed = plan.speed;
    // Encoding at a rate `speed` times lower plays `speed` times faster at 48 kHz.
    const double encode_rate = LtcSignal::kSampleRate / plan.speed;
    sync::TimecodeRate encoding = plan.rate;
    LTCEncoder* encoder = ltc_encoder_create(encode_rate, sync::frames_per_second(encoding),
                                             ltc_standard(encoding), 0);
    ltc_encoder_set_volume(encoder, plan.volume_db);
    double heard_seconds = 0;
    for (const LtcPiece& piece : plan.pieces) heard_seconds += piece.seconds / plan.speed;
    signal.samples.reserve(size_t(heard_seconds * LtcSignal::kSampleRate) + 8192);
    std::mt19937 noise_rng(1234);
    std::uniform_real_distribution<float> noise(-float(plan.noise), float(plan.noise));
    for (const LtcPiece& piece : plan.pieces) {
        const sync::TimecodeRate rate = piece.own_rate ? piece.rate : plan.rate;
        const double fps = sync::frames_per_second(rate);
        LtcSignal::Span span;
        span.first = int64_t(signal.samples.size());
        span.rate = rate;
        if (piece.silence) {
            signal.samples.resize(signal.samples.size() +
                                  size_t(piece.seconds * LtcSignal::kSampleRate / plan.speed));
        } else {
            if (rate != encoding) {
                encoding = rate;
                // Room for a frame at the slowest rate, then the new rate.
                ltc_encoder_set_buffersize(encoder, encode_rate, 24.0);
                ltc_encoder_reinit(encoder, encode_rate, fps, ltc_standard(rate), 0);
                ltc_encoder_set_volume(encoder, plan.volume_db);
                // Starting afresh, the encoder keeps the drop-frame bit it had.
                LTCFrame bits;
                ltc_encoder_get_frame(encoder, &bits);
                bits.dfbit = rate == sync::TimecodeRate::Fps2997Drop ? 1 : 0;
                ltc_encoder_set_frame(encoder, &bits);
            }
            // Backwards, the first frame is heard from its end.
            span.start_ms = sync::timecode_ms(piece.start, rate) +
                            (piece.backwards ? sync::frame_ms(rate) : 0.0);
            span.direction = piece.backwards ? -1 : 1;
            SMPTETimecode st{};
            std::strcpy(st.timezone, "+0000");
            st.years = 0;
            st.months = 1;
            st.days = 1;
            st.hours = piece.start.hours;
            st.mins = piece.start.minutes;
            st.secs = piece.start.seconds;
            st.frame = piece.start.frames;
            ltc_encoder_set_timecode(encoder, &st);
            const int frames = int(std::lround(piece.seconds * fps));
            for (int f = 0; f < frames; ++f) {
                if (piece.backwards)
                    ltc_encoder_encode_reversed_frame(encoder);
                else
                    ltc_encoder_encode_frame(encoder);
                ltcsnd_sample_t* buf = nullptr;
                const int n = ltc_encoder_get_bufferptr(encoder, &buf, 1);
                for (int i = 0; i < n; ++i)
                    signal.samples.push_back((float(buf[i]) - 128.0f) / 127.0f * float(plan.gain));
                if (piece.backwards)
                    ltc_encoder_dec_timecode(encoder);
                else
                    ltc_encoder_inc_timecode(encoder);
            }
        }
        span.count = int64_t(signal.samples.size()) - span.first;
        signal.spans.push_back(span);
    }
    ltc_encoder_free(encoder);
    if (plan.noise > 0)
        for (float& s : signal.samples) s += noise(noise_rng);
    return signal;
}

}  // namespace quild::test
