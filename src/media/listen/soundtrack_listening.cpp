/*
 * Decodes a soundtrack on a worker thread and analyses it into a table of readings held in chunks;
 * reading, on another thread, returns a block once it is published. The worker fills each block's
 * slot, then moves its onset or beat back to the block where the analyser heard it, up to
 * kPlacingBlocks - 1 blocks earlier. It publishes a count that trails the analysis by
 * kPlacingBlocks, so published slots are never written again. written_ and done_ change under
 * mutex_ and are announced on more_; once done is published, blocks never written read as
 * silence_.
 */
#include "media/listen/soundtrack_listening.h"

#include <algorithm>
#include <chrono>

#include "media/listen/sound_analyser.h"
#include "media/soundtrack_decoder.h"

namespace quild::media {

namespace {

// Blocks kept back from the reader, so that a beat the analyser places up to
// this far behind the block it is reading can still go there (aubio's beat
// tracker tells a few blocks late; onsets are told in their own block).
constexpr int64_t kPlacingBlocks = 32;
constexpr int64_t kPublishEvery = 64;  // blocks between two wake-ups of a waiting reader

}  // namespace

SoundtrackListening::~SoundtrackListening() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

int64_t SoundtrackListening::blocks_by(int32_t ms) {
    if (ms <= 0) return 0;
    // 1000 ms is 44,100 samples, so 172 whole blocks.
    const int64_t samples = int64_t(ms) * kSoundtrackRate / 1000;
    return samples / kListenBlock;
}

double SoundtrackListening::block_seconds() {
    return double(kListenBlock) / kSoundtrackRate;
}

bool SoundtrackListening::start(const std::string& path, float onset_threshold,
                                std::string& error) {
    // The chunk pointers exist even on failure; the worker makes each chunk itself.
    chunks_.resize(size_t(kMaxChunks));
    SoundtrackDecoder probe;
    if (!probe.open(path)) {
        error = probe.error();
        // With done_ set and nothing written, reading returns silence at once instead of waiting.
        done_ = true;
        return false;
    }
    probe.close();
    thread_ = std::thread(&SoundtrackListening::run, this, path, onset_threshold);
    return true;
}

SoundReading& SoundtrackListening::slot(int64_t index) {
    // Index 5000 lands in chunk 1, slot 904.
    return chunks_[size_t(index / kChunk)][size_t(index % kChunk)];
}

void SoundtrackListening::publish(int64_t count, bool done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Storing under the mutex keeps a reader between its check and its wait from missing the
        // notify.
        written_.store(count, std::memory_order_release);
        if (done) done_.store(true, std::memory_order_release);
    }
    more_.notify_all();
}

const SoundReading& SoundtrackListening::reading(int64_t index) {
    if (index < 0) return silence_;
    if (index >= written_.load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> lock(mutex_);
        more_.wait(lock, [&] {
            return index < written_.load(std::memory_order_acquire) ||
                   done_.load(std::memory_order_acquire);
        });
        // Woken by done_ rather than a new count: the block will never come.
        if (index >= written_.load(std::memory_order_acquire)) return silence_;
    }
    return slot(index);
}

double SoundtrackListening::finish_seconds() {
    // The join also makes seconds_, written by the worker, visible here.
    if (thread_.joinable()) thread_.join();
    return seconds_;
}

void SoundtrackListening::run(std::string path, float onset_threshold) {
    const auto began = std::chrono::steady_clock::now();
    SoundtrackDecoder decoder;
    SoundAnalyser analyser(kSoundtrackRate, onset_threshold, kListenBlock);
    std::vector<uint8_t> bytes(size_t(kListenBlock) * kSoundtrackFrameBytes);
    std::vector<float> frames(size_t(kListenBlock) * kSoundtrackChannels);
    int64_t analysed = 0;
    if (decoder.open(path) && analyser.ready()) {
        while (!stop_) {
            const size_t got = decoder.read(bytes.data(), bytes.size());
            if (got == 0) break;
            const int64_t chunk = analysed / kChunk;
            // The table ends after 1024 * 4096 blocks, about 6.8 hours at 44.1 kHz.
            if (chunk == kMaxChunks) break;
            if (!chunks_[size_t(chunk)])
                chunks_[size_t(chunk)] = std::make_unique<SoundReading[]>(size_t(kChunk));
            // A short last block is padded with silence.
            const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
            const size_t count = got / sizeof(int16_t);
            for (size_t i = 0; i < frames.size(); ++i)
                frames[i] = i < count ? float(samples[i]) / 32768.0f : 0.0f;
            SoundReading& reading = slot(analysed);
            analyser.analyse(frames.data(), kSoundtrackChannels, reading);
            // Onsets and beats move back to where the analyser heard them,
            // within the blocks not yet published.
            const int64_t first_open = std::max<int64_t>(0, analysed - kPlacingBlocks + 1);
            auto place = [&](uint8_t SoundReading::*flag, uint64_t at) {
                if (reading.*flag == 0) return;
                const int64_t to =
                    std::clamp<int64_t>(int64_t(at / kListenBlock), first_open, analysed);
                // Cleared before setting, so when to equals analysed the flag simply stays.
                reading.*flag = 0;
                slot(to).*flag = 1;
            };
            place(&SoundReading::onset, analyser.onset_at());
            place(&SoundReading::beat, analyser.beat_at());
            ++analysed;
            if (analysed % kPublishEvery == 0 && analysed > kPlacingBlocks)
                publish(analysed - kPlacingBlocks, false);
        }
    }
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // This final publish runs on every path, including a failed open, so no reader waits forever.
    publish(analysed, true);
}

}  // namespace quild::media
