/*
 * Turns each block of interleaved samples into a SoundReading. The channels are averaged into a
 * mono block, and those samples also enter a ring of the last kBandWindow samples. The level comes
 * from the block's mean square, and the bands from a Hann-weighted FFT of the whole ring. Onsets
 * come from the onset detector fed in quarter-block steps, and beats and tempo from aubio's
 * tracker fed the mono block. The constructor builds every buffer and table and sets ready only
 * when all three aubio parts exist; until then analyse returns an all-zero reading.
 */
#include "media/listen/sound_analyser.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace quild::media {

namespace {

constexpr double kLowestHz = 20.0;
constexpr double kHighestHz = 16000.0;
constexpr double kFloorDb = -60.0;
// The onset detector steps a quarter block at a time, so that it places an
// onset within 64 samples of the hit.
constexpr uint32_t kOnsetSteps = 4;
constexpr uint32_t kLargestBlock = 512;
constexpr uint32_t kTempoWindow = 1024;

// A view of `data` as aubio's vector.
fvec_t view(std::vector<float>& data) {
    return fvec_t{uint_t(data.size()), data.data()};
}

// 0..1 over -60..0 dB of a power (mean square) relative to full scale.
float decibel_share(double power, double full_scale) {
    // Zero, negative and NaN powers all give 0 instead of reaching the logarithm.
    if (!(power > 0)) return 0;
    const double db = 10.0 * std::log10(power / full_scale);
    // A power ratio of 0.001 is -30 dB, giving (-30 + 60) / 60 = 0.5.
    return float(std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0));
}

}  // namespace

double band_low_hz(int32_t band) {
    // Band 4 starts at 20 * 800^0.5, about 566 Hz; band 8's low edge is 16 kHz, the top of band 7.
    return kLowestHz * std::pow(kHighestHz / kLowestHz, double(band) / kSoundBands);
}

double band_high_hz(int32_t band) {
    return band_low_hz(band + 1);
}

SoundAnalyser::SoundAnalyser(uint32_t rate, float onset_threshold, uint32_t block)
    : rate_(rate), block_(block), onset_(rate, block / kOnsetSteps, onset_threshold) {
    // On a bad rate or block the buffers stay empty and ready_ stays false, so analyse never
    // touches them.
    if (rate == 0 || block == 0 || block > kLargestBlock || block % kOnsetSteps != 0) return;
    mono_.assign(block, 0.0f);
    window_.assign(kBandWindow, 0.0f);
    spectrum_.assign(kBandWindow, 0.0f);
    history_.assign(kBandWindow, 0.0f);
    hann_.resize(kBandWindow);
    double weight = 0;
    for (uint32_t i = 0; i < kBandWindow; ++i) {
        hann_[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kBandWindow));
        weight += double(hann_[i]) * hann_[i];
    }
    // Parseval: a one-sided bin's |X|^2 * 2 / (N * sum w^2) is its share of
    // the signal's mean square.
    power_scale_ = 2.0 / (double(kBandWindow) * weight);
    bin_band_.assign(kBandWindow / 2, -1);
    // Bin 0 and bins outside 20 Hz to 16 kHz keep -1. At 48 kHz a bin is about 11.7 Hz wide, so
    // bin 1 is unused and bin 2 (23.4 Hz) goes to band 0.
    for (uint32_t bin = 1; bin < kBandWindow / 2; ++bin) {
        const double hz = double(bin) * rate / kBandWindow;
        for (int32_t band = 0; band < kSoundBands; ++band)
            if (hz >= band_low_hz(band) && hz < band_high_hz(band)) bin_band_[bin] = int8_t(band);
    }

    char method[] = "default";
    // The tracker's hop is the block, so each aubio_tempo_do takes exactly the block-sized mono_.
    tempo_ = new_aubio_tempo(method, kTempoWindow, block, rate);
    fft_ = new_aubio_fft(kBandWindow);
    ready_ = onset_.ready() && tempo_ != nullptr && fft_ != nullptr;
}

SoundAnalyser::~SoundAnalyser() {
    if (tempo_ != nullptr) del_aubio_tempo(tempo_);
    if (fft_ != nullptr) del_aubio_fft(fft_);
}

uint64_t SoundAnalyser::onset_at() const {
    return onset_.last();
}

uint64_t SoundAnalyser::beat_at() const {
    return tempo_ != nullptr ? aubio_tempo_get_last(tempo_) : 0;
}

void SoundAnalyser::analyse(const float* frames, uint32_t channels, SoundReading& reading) {
    reading = SoundReading{};
    if (!ready_ || channels == 0) return;
    double square = 0;
    for (uint32_t i = 0; i < block_; ++i) {
        float sum = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            const float s = frames[i * channels + c];
            square += double(s) * s;
            sum += s;
        }
        mono_[i] = sum / float(channels);
        history_[history_at_] = mono_[i];
        // After the loop history_at_ points at the oldest sample in the ring.
        history_at_ = (history_at_ + 1) % kBandWindow;
    }
    samples_ += block_;
    // A full-scale square wave is 0 dBFS: a mean square of 1.
    reading.level = decibel_share(square / (double(block_) * channels), 1.0);
    take_bands(reading);

    const uint32_t step = block_ / kOnsetSteps;
    for (uint32_t at = 0; at < block_; at += step)
        if (onset_.hear(mono_.data() + at)) reading.onset = 1;
    smpl_t answer[2] = {0, 0};
    fvec_t found{1, answer};
    fvec_t mono = view(mono_);
    aubio_tempo_do(tempo_, &mono, &found);
    reading.beat = answer[0] > 0 ? 1 : 0;
    const float bpm = aubio_tempo_get_bpm(tempo_);
    // A non-finite or non-positive estimate is reported as 0.
    reading.tempo = std::isfinite(bpm) && bpm > 0 ? bpm : 0.0f;
}

void SoundAnalyser::take_bands(SoundReading& reading) {
    // The ring from its oldest sample, weighted.
    for (uint32_t i = 0; i < kBandWindow; ++i)
        window_[i] = history_[(history_at_ + i) % kBandWindow] * hann_[i];
    fvec_t window = view(window_);
    fvec_t spectrum = view(spectrum_);
    aubio_fft_do_complex(fft_, &window, &spectrum);
    double power[kSoundBands] = {};
    // The Nyquist bin is left out, and the imaginary part of bin k sits at index N - k.
    for (uint32_t bin = 1; bin < kBandWindow / 2; ++bin) {
        const int32_t band = bin_band_[bin];
        if (band < 0) continue;
        const double re = spectrum_[bin];
        const double im = spectrum_[kBandWindow - bin];
        power[band] += re * re + im * im;
    }
    // A full-scale sine has a mean square of 1/2.
    for (int32_t band = 0; band < kSoundBands; ++band)
        reading.bands[band] = decibel_share(power[band] * power_scale_, 0.5);
}

}  // namespace quild::media
