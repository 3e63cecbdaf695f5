#include "media/listen/onset_detector.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace quild::media {

namespace {

// Four hops to a window. The window rises slowly over the older samples and
// falls only over the last kTaper: the newest hop weighs nearly in full, so a
// hit shows in the hop that brings it even over a loud bed (a symmetric
// window would weigh it by half at most, and the hit would show a hop late).
constexpr uint32_t kHopsPerWindow = 4;
constexpr uint32_t kTaper = 16;
// The values the threshold is made of: 43 ms at 64-sample hops and 48 kHz,
// long enough to hold the swells of notes beating against each other, and
// shorter than the least time between two onsets, so that a loud hit masks
// no later one the gap would let through.
constexpr size_t kPast = 32;
// The threshold's share of the recent highest value grows exponentially with
// `threshold`: 1.06 at 0.05, 1.43 at the default 0.3, 3.3 at 1, 11 at 2.
constexpr float kSteepness = 1.2f;
constexpr double kMinGapSeconds = 0.05;
constexpr double kSilenceDb = -70.0;
// Magnitudes are compressed as log(1 + kCompression * |X|): barely, so that
// a hit over a loud bed still rises well above it (a compression as strong
// as 1 squeezes that rise under the default threshold).
constexpr float kCompression = 0.01f;

bool silent(const float* samples, uint32_t count) {
    double square = 0;
    for (uint32_t i = 0; i < count; ++i) square += double(samples[i]) * samples[i];
    const double mean = square / count;
    return !(mean > 0) || 10.0 * std::log10(mean) < kSilenceDb;
}

}  // namespace

OnsetDetector::OnsetDetector(uint32_t rate, uint32_t hop, float threshold)
    : hop_(hop),
      factor_(std::exp(kSteepness * threshold)),
      min_gap_(uint64_t(std::lround(rate * kMinGapSeconds))) {
    if (rate == 0 || hop == 0) return;
    const uint32_t window = hop * kHopsPerWindow;
    norm_.assign(window / 2 + 1, 0.0f);
    phase_.assign(window / 2 + 1, 0.0f);
    past_.assign(kPast, 0.0f);
    recent_.assign(window, 0.0f);
    weighted_.assign(window, 0.0f);
    shape_.resize(window);
    const uint32_t rise = window - kTaper;
    for (uint32_t i = 0; i < window; ++i) {
        const double s = i < rise ? std::sin(0.5 * M_PI * (i + 0.5) / rise)
                                  : std::cos(0.5 * M_PI * (i - rise + 0.5) / kTaper);
        shape_[i] = float(s * s);
    }
    char hfc[] = "hfc";
    fft_ = new_aubio_fft(window);
    hfc_ = new_aubio_specdesc(hfc, window);
    ready_ = fft_ != nullptr && hfc_ != nullptr;
}

OnsetDetector::~OnsetDetector() {
    if (fft_ != nullptr) del_aubio_fft(fft_);
    if (hfc_ != nullptr) del_aubio_specdesc(hfc_);
}

float OnsetDetector::threshold_now() const {
    // The ring starts as zeros: the first sound heard rises above silence.
    return factor_ * *std::max_element(past_.begin(), past_.end());
}

bool OnsetDetector::hear(const float* samples) {
    if (!ready_) return false;
    // The window slides by the hop: the oldest hop out, the new one in.
    std::copy(recent_.begin() + hop_, recent_.end(), recent_.begin());
    std::copy_n(samples, hop_, recent_.end() - hop_);
    for (size_t i = 0; i < recent_.size(); ++i) weighted_[i] = recent_[i] * shape_[i];
    const fvec_t in{uint_t(weighted_.size()), weighted_.data()};
    cvec_t grain{uint_t(norm_.size()), norm_.data(), phase_.data()};
    aubio_fft_do(fft_, &in, &grain);
    cvec_logmag(&grain, kCompression);
    float value = 0;
    fvec_t out{1, &value};
    aubio_specdesc_do(hfc_, &grain, &out);

    // Only a rise through the threshold fires: a value that stays above it
    // (a hit still sliding into the window) fires nothing more. A silent hop
    // leaves the rise for the next one.
    const bool above = value > threshold_now();
    bool onset = false;
    if (!above) {
        armed_ = true;
    } else if (!silent(samples, hop_)) {
        onset = armed_ && (!fired_ || heard_ - last_ >= min_gap_);
        armed_ = false;
    }
    if (onset) {
        fired_ = true;
        last_ = heard_;
    }
    past_[past_at_] = value;
    past_at_ = (past_at_ + 1) % kPast;
    heard_ += hop_;
    return onset;
}

}  // namespace quild::media
