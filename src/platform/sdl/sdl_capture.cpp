/*
 * SDL's audio thread copies each block of mono float samples into a fixed ring, raising a running
 * total of samples written and stamping when the block arrived. The engine thread drains the ring
 * from its own read position and can ask for the latest count and time as one consistent pair. A
 * reader that falls more than a ring's length behind skips ahead to the oldest sample still held.
 */
#include "platform/sdl/sdl_capture.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/sdl/sdl_mono_device.h"

namespace quild::platform {

namespace {

constexpr int kRate = SdlMonoDevice::kRate;
constexpr size_t kRingSamples = 1 << 17;  // 2.7 s at 48 kHz

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class SdlCapture final : public AudioCapture {
  public:
    SdlCapture() : ring_(kRingSamples) {}

    bool open(const std::string& device, uint32_t block, std::string& error) {
        return device_.open(device, true, &SdlCapture::heard, this, error, block);
    }

    double sample_rate() const override { return kRate; }
    void start() override { device_.start(); }

    size_t read(float* out, size_t max) override {
        const uint64_t written = written_.load(std::memory_order_acquire);
        // Samples the ring has already overwritten are gone.
        if (written - read_ > kRingSamples) read_ = written - kRingSamples;
        // Hands on only what is waiting: with 1000 written, read_ at 900 and max 256, n is 100.
        const size_t n = size_t(std::min<uint64_t>(max, written - read_));
        for (size_t i = 0; i < n; ++i) out[i] = ring_[(read_ + i) % kRingSamples];
        read_ += n;
        return n;
    }

    void latest(int64_t& samples, int64_t& at_us) const override {
        // The audio thread makes `turn_` odd while it changes the pair: read
        // until both were taken between two equal even turns.
        for (;;) {
            const uint64_t turn = turn_.load(std::memory_order_acquire);
            if (turn % 2 != 0) continue;
            samples = int64_t(written_.load(std::memory_order_acquire));
            at_us = delivered_us_.load(std::memory_order_acquire);
            if (turn_.load(std::memory_order_acquire) == turn) return;
        }
    }

  private:
    static void heard(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlCapture*>(user);
        const auto* samples = reinterpret_cast<const float*>(stream);
        const size_t count = size_t(bytes) / sizeof(float);
        // Relaxed is enough here, because only this callback stores written_.
        const uint64_t start = self->written_.load(std::memory_order_relaxed);
        for (size_t i = 0; i < count; ++i) self->ring_[(start + i) % kRingSamples] = samples[i];
        // The first increment makes turn_ odd before the pair changes, and the second makes it
        // even again after, so latest() never pairs a new count with an old time.
        self->turn_.fetch_add(1, std::memory_order_acq_rel);
        self->delivered_us_.store(now_us(), std::memory_order_release);
        // Stored with release after the ring is filled, so a reader that acquires the new total
        // also sees those samples.
        self->written_.store(start + count, std::memory_order_release);
        self->turn_.fetch_add(1, std::memory_order_acq_rel);
    }

    std::vector<float> ring_;
    std::atomic<uint64_t> written_{0};
    std::atomic<int64_t> delivered_us_{0};
    std::atomic<uint64_t> turn_{0};
    uint64_t read_ = 0;
    SdlMonoDevice device_;  // last: closed before the ring it fills goes
};

}  // namespace

std::unique_ptr<AudioCapture> open_sdl_capture(const std::string& device, uint32_t block_samples,
                                               std::string& error) {
    auto capture = std::make_unique<SdlCapture>();
    // On failure the half-built capture is destroyed here, and `error` keeps the device's reason.
    if (!capture->open(device, block_samples, error)) return nullptr;
    return capture;
}

}  // namespace quild::platform
