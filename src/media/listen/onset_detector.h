// Onsets heard as they come, with no look-ahead: a hit is reported in the
// very hop of samples that brings it, so a live input's flash waits for no
// later sound.
//
// Each hop slides a window of four hops on, which aubio's FFT turns into a
// spectrum and its high-frequency-content detection function (on gently
// compressed magnitudes) into one value. The window weighs the newest hop
// nearly in full, falling to zero only over its last 16 samples.
//
// An onset fires when that value climbs above a threshold made only of the
// values before it: the highest of the last 32, times a factor that grows
// with `threshold` (1.06 at 0.05, 1.43 at the default 0.3, 11 at 2). The
// highest rather than a median or mean, because notes beating against each
// other swing the value to twice its median and more, which would fire on
// every swell. After firing, the detector waits until the value falls back
// under the threshold, and at least 50 ms, before it fires again; a hop
// quieter than -70 dBFS fires nothing. A steady tone or noise bed therefore
// fires once as it starts and then stays quiet.
//
// It does not place an onset more finely than its hop (`last` is the first
// sample of the hop that fired), and a hit masked by a louder bed of the same
// brightness may go unheard. Everything is allocated when it is made; `hear`
// allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct _aubio_fft_t;
struct _aubio_specdesc_t;

namespace quild::media {

class OnsetDetector {
  public:
    // Hops of `hop` samples at `rate`; `threshold` as `--onset-threshold`
    // gives it (0.05 to 2: lower hears more onsets).
    OnsetDetector(uint32_t rate, uint32_t hop, float threshold);
    ~OnsetDetector();
    OnsetDetector(const OnsetDetector&) = delete;
    OnsetDetector& operator=(const OnsetDetector&) = delete;

    // False when aubio could not be set up for this hop.
    bool ready() const { return ready_; }

    // The next `hop` mono samples (-1..1); true when an onset begins in them.
    bool hear(const float* samples);

    // The first sample of the hop of the last onset, counted from the first
    // sample heard (0 before any).
    uint64_t last() const { return last_; }

  private:
    float threshold_now() const;

    uint32_t hop_;
    float factor_;      // how far above the recent highest value an onset must climb
    uint64_t min_gap_;  // samples between two onsets at least
    bool ready_ = false;
    bool armed_ = true;  // the value has been under the threshold since the last onset
    uint64_t heard_ = 0;
    uint64_t last_ = 0;
    bool fired_ = false;
    _aubio_fft_t* fft_ = nullptr;
    _aubio_specdesc_t* hfc_ = nullptr;
    std::vector<float> recent_;    // the window's samples, oldest first
    std::vector<float> shape_;     // the window's weights
    std::vector<float> weighted_;  // the samples weighted
    std::vector<float> norm_;      // their spectrum: magnitudes
    std::vector<float> phase_;     // and phases
    std::vector<float> past_;      // the detection function's latest values, a ring
    size_t past_at_ = 0;
};

}  // namespace quild::media
