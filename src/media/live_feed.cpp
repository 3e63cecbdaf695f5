#include "media/live_feed.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "media/live_matroska.h"
#include "media/soundtrack_decoder.h"

namespace quild::media {

namespace {

constexpr size_t kSoundBlockFrames = 1024;  // about 23 ms
constexpr int64_t kMicros = 1000000;

int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * kMicros + ts.tv_nsec / 1000;
}

// The time of sound frame `frames` after the stream's start, and back.
int64_t sound_time_us(uint64_t frames) {
    return int64_t(frames * uint64_t(kMicros) / kSoundtrackRate);
}
uint64_t sound_frames_at(int64_t us) {
    return us <= 0 ? 0 : uint64_t(us) * kSoundtrackRate / uint64_t(kMicros);
}

}  // namespace

struct LiveFeed::Connection {
    SoundtrackDecoder decoder;
    bool has_sound = false;  // the soundtrack opened
    bool running = false;    // an ffmpeg takes the stream
    int64_t base_us = 0;     // the stream's time 0
    uint64_t samples = 0;    // sound frames written since then
    int64_t retry_at_us = 0;
    bool confirmed = false;  // a whole picture went through this ffmpeg
    bool warned = false;     // the loss of the stream was told
    int64_t last_picture_us = 0;
};

LiveFeed::~LiveFeed() {
    finish();
}

void LiveFeed::start(LiveFeedSettings settings) {
    settings_ = std::move(settings);
    no_sigpipe_ = std::make_unique<IgnoreSigpipe>();
    frame_bytes_ = size_t(settings_.width) * size_t(settings_.height) * 4;
    const size_t slots = size_t(std::max(settings_.slots, 1));
    frames_.assign(frame_bytes_ * slots, 0);
    frame_times_.assign(slots, 0);
    head_ = live_stream_head(settings_.width, settings_.height);
    sound_block_.assign(kBlockHeadBytes + kSoundBlockFrames * kSoundtrackFrameBytes, 0);
    thread_ = std::thread([this] { run(); });
}

bool LiveFeed::offer(const uint8_t* pixels, int64_t at_us) {
    size_t slot;
    {
        std::lock_guard lock(mutex_);
        if (closing_ || queued_ == frame_times_.size()) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slot = next_fill_;
    }
    // The feed's thread reads only queued slots: this one is the show's
    // until it is queued.
    std::memcpy(frames_.data() + slot * frame_bytes_, pixels, frame_bytes_);
    frame_times_[slot] = at_us;
    {
        std::lock_guard lock(mutex_);
        next_fill_ = (next_fill_ + 1) % frame_times_.size();
        ++queued_;
    }
    wake_.notify_one();
    return true;
}

void LiveFeed::jump(int64_t at_us, int32_t show_ms) {
    std::lock_guard lock(mutex_);
    if (jump_count_ == kJumps) {
        // The oldest would be overtaken at once by the ones after it.
        jump_first_ = (jump_first_ + 1) % kJumps;
        --jump_count_;
    }
    jumps_[(jump_first_ + jump_count_) % kJumps] = {at_us, show_ms};
    ++jump_count_;
}

LiveFeedCounts LiveFeed::counts() const {
    LiveFeedCounts c;
    c.sent = sent_.load(std::memory_order_relaxed);
    c.dropped = dropped_.load(std::memory_order_relaxed);
    c.unsent = unsent_.load(std::memory_order_relaxed);
    c.restarts = restarts_.load(std::memory_order_relaxed);
    c.sending = sending_.load(std::memory_order_relaxed);
    return c;
}

// Takes the oldest jump told at or before `until_us`; false when there is none.
bool LiveFeed::take_jump(int64_t until_us, Jump& jump) {
    std::lock_guard lock(mutex_);
    if (jump_count_ == 0 || jumps_[jump_first_].at_us > until_us) return false;
    jump = jumps_[jump_first_];
    jump_first_ = (jump_first_ + 1) % kJumps;
    --jump_count_;
    heard_ = jump;
    heard_known_ = true;
    return true;
}

// Puts the decoder where playback is at `at_us`: the last jump's show time
// and the time since.
void LiveFeed::place_sound(Connection& c, int64_t at_us) {
    Jump jump;
    while (take_jump(at_us, jump)) {
    }
    if (!c.has_sound) return;
    Jump heard;
    {
        std::lock_guard lock(mutex_);
        if (!heard_known_) return;
        heard = heard_;
    }
    const uint64_t from = sound_frames_at(int64_t(heard.show_ms) * 1000);
    c.decoder.seek(from + sound_frames_at(at_us - heard.at_us));
}

bool LiveFeed::connect(Connection& c, int64_t base_us, bool again) {
    const bool quiet = c.warned;  // ffmpeg's own reason was shown the first time
    if (!pipe_.start(settings_.program, settings_.args, false, quiet)) {
        if (!c.warned)
            std::fprintf(stderr, "quild: warning: cannot run %s for the stream to %s: %s\n",
                         settings_.program.c_str(), settings_.target.c_str(),
                         pipe_.error().c_str());
        c.warned = true;
        c.retry_at_us = now_us() + int64_t(settings_.retry_ms) * 1000;
        return false;
    }
    if (again) restarts_.fetch_add(1, std::memory_order_relaxed);
    c.running = true;
    c.confirmed = false;
    c.base_us = base_us;
    c.samples = 0;
    place_sound(c, base_us);
    if (!pipe_.write(head_.data(), head_.size())) {
        lose(c);
        return false;
    }
    return true;
}

bool LiveFeed::write_picture(Connection& c, size_t slot, int64_t at_us) {
    uint8_t head[kBlockHeadBytes];
    live_block_head(head, kPictureTrack, uint64_t(std::max<int64_t>(at_us - c.base_us, 0)),
                    frame_bytes_);
    if (!pipe_.write(head, sizeof head) ||
        !pipe_.write(frames_.data() + slot * frame_bytes_, frame_bytes_))
        return false;
    c.last_picture_us = at_us;
    sent_.fetch_add(1, std::memory_order_relaxed);
    sending_.store(true, std::memory_order_relaxed);
    if (!c.confirmed) {
        c.confirmed = true;
        if (c.warned)
            std::fprintf(stderr, "quild: the stream to %s is sending again\n",
                         settings_.target.c_str());
        c.warned = false;
    }
    return true;
}

// Writes the sound blocks that end at or before `until_us`, each from where
// playback was at its time.
bool LiveFeed::write_sound_until(Connection& c, int64_t until_us) {
    uint8_t* const samples = sound_block_.data() + kBlockHeadBytes;
    while (c.base_us + sound_time_us(c.samples + kSoundBlockFrames) <= until_us) {
        size_t filled = 0;
        while (filled < kSoundBlockFrames) {
            const uint64_t at = c.samples + filled;
            const int64_t at_us = c.base_us + sound_time_us(at);
            Jump jump;
            if (take_jump(at_us, jump)) {
                if (c.has_sound)
                    c.decoder.seek(sound_frames_at(int64_t(jump.show_ms) * 1000) +
                                   sound_frames_at(at_us - jump.at_us));
                continue;
            }
            // Up to the next jump inside this block, if one was told.
            size_t count = kSoundBlockFrames - filled;
            {
                std::lock_guard lock(mutex_);
                if (jump_count_ > 0) {
                    const uint64_t next = sound_frames_at(jumps_[jump_first_].at_us - c.base_us);
                    if (next > at)
                        count = std::min<uint64_t>(count, std::max<uint64_t>(next - at, 1));
                }
            }
            uint8_t* out = samples + filled * kSoundtrackFrameBytes;
            const size_t want = count * kSoundtrackFrameBytes;
            const size_t got = c.has_sound ? c.decoder.read(out, want) : 0;
            // Past the end of the soundtrack, or without one: silence.
            std::memset(out + got, 0, want - got);
            filled += count;
        }
        uint8_t head[kBlockHeadBytes];
        live_block_head(head, kSoundTrack, uint64_t(sound_time_us(c.samples)),
                        kSoundBlockFrames * kSoundtrackFrameBytes);
        std::memcpy(sound_block_.data(), head, kBlockHeadBytes);
        if (!pipe_.write(sound_block_.data(), sound_block_.size())) return false;
        c.samples += kSoundBlockFrames;
    }
    return true;
}

// ffmpeg stopped taking the stream: the receiver went away, or ffmpeg
// failed. Told once; tried again after `retry_ms`.
void LiveFeed::lose(Connection& c) {
    pipe_.finish();
    c.running = false;
    sending_.store(false, std::memory_order_relaxed);
    c.retry_at_us = now_us() + int64_t(settings_.retry_ms) * 1000;
    bool closing;
    {
        std::lock_guard lock(mutex_);
        closing = closing_;
    }
    if (!c.warned && !closing)
        std::fprintf(stderr,
                     "quild: warning: the stream to %s stopped (ffmpeg ended); trying again every "
                     "%d s while the show plays\n",
                     settings_.target.c_str(), (settings_.retry_ms + 999) / 1000);
    c.warned = true;
}

void LiveFeed::run() {
    Connection c;
    if (!settings_.soundtrack.empty()) c.has_sound = c.decoder.open(settings_.soundtrack);
    bool connected_once = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Sound is due every block even when no picture comes.
        if (queued_ == 0 && !closing_) {
            if (c.running) {
                wake_.wait_for(lock, std::chrono::milliseconds(10));
            } else {
                wake_.wait(lock);
            }
        }
        if (queued_ == 0 && closing_) break;
        const bool have = queued_ > 0;
        const size_t slot = next_write_;
        const bool closing = closing_;
        lock.unlock();
        if (have) {
            const int64_t at_us = frame_times_[slot];
            if (!c.running && !closing && now_us() >= c.retry_at_us) {
                connect(c, at_us, connected_once);
                connected_once = true;
            }
            if (c.running) {
                if (!write_sound_until(c, at_us) || !write_picture(c, slot, at_us)) lose(c);
            } else {
                unsent_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (c.running && !write_sound_until(c, now_us())) lose(c);
        lock.lock();
        if (have) {
            next_write_ = (next_write_ + 1) % frame_times_.size();
            --queued_;
        }
    }
    lock.unlock();
    if (c.running) {
        // The sound up to the last picture, then the end of the stream.
        write_sound_until(c, c.last_picture_us);
        pipe_.finish();
    }
    lock.lock();
    done_ = true;
    stopped_.notify_all();
}

void LiveFeed::finish() {
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        closing_ = true;
        wake_.notify_one();
        // ffmpeg that cannot end its stream (a receiver that hangs) is ended.
        if (!stopped_.wait_for(lock, std::chrono::milliseconds(settings_.stop_wait_ms),
                               [this] { return done_; }))
            pipe_.kill_child();
    }
    thread_.join();
}

}  // namespace quild::media
