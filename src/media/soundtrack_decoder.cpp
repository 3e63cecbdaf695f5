#include "media/soundtrack_decoder.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace quild::media {

namespace {

// Frames handled per step; the buffers are sized once at open.
constexpr size_t kChunk = 2048;
// Source frames fed to the resampler before the sample a seek lands on, so
// the filter sees real audio on both sides of it. Longer than half the
// filter at every rate ratio.
constexpr uint64_t kPrimingFrames = 512;
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;

int16_t to_sample(float value) {
    const float scaled = std::nearbyint(value * 32768.0f);
    // A float file may hold any bit pattern: NaN plays as silence.
    if (std::isnan(scaled)) return 0;
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

SoundtrackDecoder::SoundtrackDecoder() = default;

SoundtrackDecoder::~SoundtrackDecoder() {
    close();
}

void SoundtrackDecoder::close() {
    if (resampler_ != nullptr) resampler_ = src_delete(resampler_);
    source_.reset();
    pending_ = 0;
    input_ended_ = finished_ = false;
    discard_ = 0;
}

bool SoundtrackDecoder::open(const std::string& path) {
    close();
    error_.clear();
    std::unique_ptr<SoundSource> source = open_sound_source(path, error_);
    if (source == nullptr) return false;
    const uint32_t channels = source->channels();
    if (source->rate() != kSoundtrackRate) {
        int err = 0;
        resampler_ = src_new(kConverter, static_cast<int>(channels), &err);
        if (resampler_ == nullptr) {
            error_ = src_strerror(err);
            return false;
        }
        input_.assign(kChunk * channels, 0.0f);
    }
    output_.assign(kChunk * channels, 0.0f);
    source_ = std::move(source);
    return seek(0);
}

double SoundtrackDecoder::seconds() const {
    if (!source_) return 0.0;
    return static_cast<double>(source_->frames()) / source_->rate();
}

bool SoundtrackDecoder::seek(uint64_t frame) {
    if (!source_) return false;
    const uint64_t rate = source_->rate();
    // The file's own sample nearest to the requested time.
    const uint64_t target = (frame * rate + kSoundtrackRate / 2) / kSoundtrackRate;
    pending_ = 0;
    input_ended_ = finished_ = false;
    discard_ = 0;
    // Past the end: the priming below would otherwise land inside the file.
    if (target > source_->frames()) {
        finished_ = true;
        return false;
    }
    if (resampler_ == nullptr) {
        finished_ = !source_->seek(target);
        return !finished_;
    }
    // Output frames fall on the file's samples every `step_in` source frames
    // (`step_out` output frames), so priming by whole steps keeps an output
    // frame exactly on the target.
    const uint64_t common = std::gcd(rate, uint64_t{kSoundtrackRate});
    const uint64_t step_in = rate / common;
    const uint64_t step_out = kSoundtrackRate / common;
    const uint64_t steps = std::min((kPrimingFrames + step_in - 1) / step_in, target / step_in);
    src_reset(resampler_);
    discard_ = steps * step_out;
    finished_ = !source_->seek(target - steps * step_in);
    return !finished_;
}

// 44,100 Hz frames at the source's channel count.
size_t SoundtrackDecoder::produce(float* out, size_t frames) {
    // After a failed seek the source stands where it was: nothing to read.
    if (resampler_ == nullptr) return finished_ ? 0 : source_->read(out, frames);
    const size_t channels = source_->channels();
    const double ratio = double(kSoundtrackRate) / source_->rate();
    size_t made = 0;
    int idle = 0;
    while (made < frames && !finished_) {
        if (pending_ == 0 && !input_ended_) {
            pending_ = source_->read(input_.data(), kChunk);
            input_ended_ = pending_ == 0;
        }
        SRC_DATA step{};
        step.data_in = input_.data();
        step.input_frames = static_cast<long>(pending_);
        step.data_out = out + made * channels;
        step.output_frames = static_cast<long>(frames - made);
        step.end_of_input = input_ended_ ? 1 : 0;
        step.src_ratio = ratio;
        if (src_process(resampler_, &step) != 0) {
            finished_ = true;
            break;
        }
        const size_t used = static_cast<size_t>(step.input_frames_used);
        pending_ -= used;
        if (pending_ > 0) {
            std::memmove(input_.data(), input_.data() + used * channels,
                         pending_ * channels * sizeof(float));
        }
        size_t fresh = static_cast<size_t>(step.output_frames_gen);
        if (discard_ > 0) {
            const size_t dropped = static_cast<size_t>(std::min<uint64_t>(discard_, fresh));
            discard_ -= dropped;
            fresh -= dropped;
            std::memmove(out + made * channels, out + (made + dropped) * channels,
                         fresh * channels * sizeof(float));
        }
        made += fresh;
        if (step.output_frames_gen == 0) {
            if (input_ended_) finished_ = true;
            // The resampler holds back output until it has seen enough input;
            // it never stays idle for long while input keeps coming.
            if (used == 0 && ++idle > 4) finished_ = true;
        } else {
            idle = 0;
        }
    }
    return made;
}

size_t SoundtrackDecoder::read(uint8_t* out, size_t bytes) {
    if (!source_) return 0;
    const size_t channels = source_->channels();
    const size_t frames = bytes / kSoundtrackFrameBytes;
    size_t done = 0;
    while (done < frames) {
        const size_t want = std::min(frames - done, kChunk);
        const size_t got = produce(output_.data(), want);
        uint8_t* at = out + done * kSoundtrackFrameBytes;
        for (size_t i = 0; i < got; ++i, at += kSoundtrackFrameBytes) {
            // Mono: the one channel on both sides.
            const int16_t frame[2] = {to_sample(output_[i * channels]),
                                      to_sample(output_[i * channels + channels - 1])};
            std::memcpy(at, frame, sizeof frame);
        }
        done += got;
        if (got < want) break;
    }
    return done * kSoundtrackFrameBytes;
}

}  // namespace quild::media
