// Listening to a stream of sound, one block at a time: its level, eight
// bands, onsets, beats and tempo (core/sound_reading.h).
//
// - level: the RMS of the block over every channel, 0..1 over -60..0 dBFS;
// - bands: the power of the last 4,096 samples (mono, Hann window) in eight
//   log-spaced bands from 20 Hz to 16 kHz, 0..1 over -60..0 dB, where a
//   full-scale sine makes 0 dB in its band;
// - onset: a hit, told in the block that brings it (media/listen/
//   onset_detector.h, in steps of a quarter block with the threshold given);
// - beat and tempo: aubio's beat tracker.
//
// The FFT of the bands is aubio's (FFTW). Beats are known a few blocks after
// they happen (the tracker looks ahead); `onset_at` and `beat_at` say where
// the last onset and beat really were, in samples from the first one
// analysed, for a listener that can place them there (the soundtrack's,
// which is analysed ahead of the show). Everything is allocated when the
// analyser is made; `analyse` allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sound_reading.h"
#include "media/listen/onset_detector.h"

struct _aubio_tempo_t;
struct _aubio_fft_t;

namespace quild::media {

inline constexpr uint32_t kListenBlock = 256;  // samples a reading covers
inline constexpr uint32_t kBandWindow = 4096;  // samples the bands are taken over
inline constexpr float kDefaultOnsetThreshold = 0.3f;

// The edges of band `band` (0-7): 20 Hz * 800^(band / 8) up to the next.
double band_low_hz(int32_t band);
double band_high_hz(int32_t band);

class SoundAnalyser {
  public:
    // Blocks of `block` samples at `rate`; onsets fire above `onset_threshold`
    // (0.05 to 2: lower hears more onsets).
    SoundAnalyser(uint32_t rate, float onset_threshold = kDefaultOnsetThreshold,
                  uint32_t block = kListenBlock);
    ~SoundAnalyser();
    SoundAnalyser(const SoundAnalyser&) = delete;
    SoundAnalyser& operator=(const SoundAnalyser&) = delete;

    // False when aubio could not be set up for this rate and block (a block
    // of at most 512 samples, a multiple of 4).
    bool ready() const { return ready_; }
    uint32_t rate() const { return rate_; }
    uint32_t block() const { return block_; }

    // One block of `block()` frames of `channels` interleaved samples (-1..1).
    void analyse(const float* frames, uint32_t channels, SoundReading& reading);

    // Where the last onset and beat were heard, in samples from the first one
    // analysed (valid once `analyse` reported one).
    uint64_t onset_at() const;
    uint64_t beat_at() const;
    // Samples analysed so far.
    uint64_t samples() const { return samples_; }

  private:
    void take_bands(SoundReading& reading);

    uint32_t rate_;
    uint32_t block_;
    bool ready_ = false;
    uint64_t samples_ = 0;
    OnsetDetector onset_;
    _aubio_tempo_t* tempo_ = nullptr;
    _aubio_fft_t* fft_ = nullptr;
    std::vector<float> mono_;      // the block, mono
    std::vector<float> window_;    // the band window, weighted
    std::vector<float> spectrum_;  // its FFT: real parts, then imaginary parts backwards
    std::vector<float> history_;   // the last kBandWindow mono samples, a ring
    std::vector<float> hann_;
    size_t history_at_ = 0;
    // Which band each FFT bin adds to (-1: none), and the scale that makes a
    // band's power the mean square of its part of the signal.
    std::vector<int8_t> bin_band_;
    double power_scale_ = 0;
};

}  // namespace quild::media
