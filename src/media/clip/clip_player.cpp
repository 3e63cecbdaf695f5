#include "media/clip/clip_player.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/frame.h"
#include "media/clip/clip_av.h"
#include "media/clip/clip_decoder.h"
#include "media/clip/clip_scaler.h"

namespace quild::media {
namespace {

// The wanted frames, and one spare beside the frame drawn last and one
// being filled, so that the thread always has a slot for the frame wanted now.
constexpr int32_t kSlots = kPlayerAhead + 3;
// Stretches from one keyframe to the next searched back for a whole frame to
// show instead of a damaged one.
constexpr int32_t kStretchesBack = 8;

struct Slot {
    std::vector<uint32_t> pixels;  // 640 x 480, made when first filled
    int64_t index = -1;
    uint64_t generation = 0;  // of the clip it holds a frame of
    ClipFit fit = ClipFit::Fit;
    bool ready = false;
    bool filling = false;
};

std::string time_text(int64_t us) {
    const int64_t ms = us / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

}  // namespace

bool ClipWant::operator==(const ClipWant& other) const {
    return frame == other.frame && fit == other.fit && ahead_count == other.ahead_count &&
           std::equal(ahead, ahead + ahead_count, other.ahead);
}

struct ClipPlayer::State {
    std::mutex mutex;
    std::condition_variable work;  // to the thread: something to decode, or quit
    std::condition_variable done;  // to the engine: a frame is ready
    std::thread thread;
    bool quit = false;

    // Set by the engine thread (under the mutex).
    std::shared_ptr<const ClipMedia> media;
    uint64_t generation = 0;
    ClipWant want;
    bool wanting = false;
    Slot slots[kSlots];
    int32_t shown = -1;  // the slot drawn last, kept for a late frame

    // The thread's own.
    std::shared_ptr<const ClipMedia> playing;
    uint64_t playing_generation = 0;
    std::unique_ptr<ClipDecoder> decoder;
    ClipScaler scaler;
    FramePtr last_good{av_frame_alloc()};  // the last whole frame since the run's keyframe
    bool have_good = false;

    // ---- under the mutex

    // Makes `w` what the thread decodes for.
    void ask(const ClipWant& w) {
        if (wanting && want == w) return;
        want = w;
        want.ahead_count = std::clamp(w.ahead_count, 0, kPlayerAhead);
        wanting = true;
        work.notify_all();
    }

    int32_t find(int64_t index, ClipFit fit, uint64_t gen, bool or_filling) const {
        for (int32_t i = 0; i < kSlots; ++i) {
            const Slot& s = slots[i];
            if (s.index == index && s.fit == fit && s.generation == gen &&
                (s.ready || (or_filling && s.filling)))
                return i;
        }
        return -1;
    }

    bool wanted(int64_t index) const {
        if (!wanting) return false;
        if (want.frame == index) return true;
        return std::find(want.ahead, want.ahead + want.ahead_count, index) !=
               want.ahead + want.ahead_count;
    }

    // The first wanted frame of the clip being played that no slot holds.
    bool next_job(int64_t& job) const {
        if (!wanting || !playing || generation != playing_generation) return false;
        if (find(want.frame, want.fit, generation, true) < 0) {
            job = want.frame;
            return true;
        }
        for (int32_t i = 0; i < want.ahead_count; ++i) {
            if (find(want.ahead[i], want.fit, generation, true) < 0) {
                job = want.ahead[i];
                return true;
            }
        }
        return false;
    }

    // A slot to fill: an empty one, else one no draw wants and not the one
    // drawn last. -1 when every slot is wanted.
    int32_t claim() {
        int32_t pick = -1;
        for (int32_t i = 0; i < kSlots && pick < 0; ++i)
            if (!slots[i].ready && !slots[i].filling) pick = i;
        for (int32_t i = 0; i < kSlots && pick < 0; ++i) {
            const Slot& s = slots[i];
            const bool in_use = s.generation == generation && s.fit == want.fit && wanted(s.index);
            if (s.ready && i != shown && !in_use) pick = i;
        }
        if (pick >= 0) {
            slots[pick].ready = false;
            slots[pick].filling = true;
        }
        return pick;
    }

    // ---- the thread

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!quit) {
            if (media != playing || generation != playing_generation) {
                playing = media;
                playing_generation = generation;
                lock.unlock();
                decoder = playing ? std::make_unique<ClipDecoder>(playing) : nullptr;
                have_good = false;
                lock.lock();
                continue;
            }
            int64_t job = 0;
            if (!next_job(job)) {
                work.wait(lock);
                continue;
            }
            const int32_t slot = claim();
            if (slot < 0) {
                work.wait(lock);
                continue;
            }
            const ClipWant wanted = want;
            lock.unlock();
            produce(job, wanted, slot);
            lock.lock();
        }
    }

    // Draws `frame` (null: black) into the slot and makes it ready as frame `index`.
    void publish(int32_t slot, int64_t index, ClipFit fit, const AVFrame* frame) {
        std::vector<uint32_t>& pixels = slots[slot].pixels;
        if (pixels.size() != kFramePixels) pixels.assign(kFramePixels, 0);
        if (frame != nullptr)
            scaler.draw(*frame, fit, pixels.data());
        else
            std::fill(pixels.begin(), pixels.end(), 0u);
        std::lock_guard<std::mutex> lock(mutex);
        Slot& s = slots[slot];
        s.index = index;
        s.fit = fit;
        s.generation = playing_generation;
        s.filling = false;
        s.ready = true;
        done.notify_all();
    }

    // A frame decoded on the way that a draw also wants.
    void keep(int64_t index, ClipFit fit, const AVFrame* frame) {
        int32_t slot = -1;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (generation != playing_generation || want.fit != fit || !wanted(index) ||
                find(index, fit, generation, true) >= 0)
                return;
            slot = claim();
        }
        if (slot >= 0) publish(slot, index, fit, frame);
    }

    const AVFrame* good() const { return have_good ? last_good.get() : nullptr; }

    void warn(const ClipDecoder::Decoded& d) const {
        if (playing->warned.exchange(true)) return;
        std::fprintf(stderr,
                     "quild: warning: %s: frame %lld (%s) is damaged; the frame before it shows "
                     "instead\n",
                     playing->label.c_str(), static_cast<long long>(d.index),
                     time_text(clip_frame_time(*playing, d.index, 25.0)).c_str());
    }

    // True when decoding on from where it stands reaches `job` at no more
    // cost than a jump: the job lies ahead in the same or the next stretch
    // from one keyframe to the next.
    bool goes_on_to(int64_t job) const {
        if (!decoder->running() || decoder->last_output() >= job) return false;
        const int64_t last = decoder->last_output();
        const int32_t here = last >= 0 ? playing->seek_from[size_t(last)] : decoder->run_keyframe();
        const int32_t there = playing->seek_from[size_t(job)];
        return there == here || there == here + 1;
    }

    static bool whole(const ClipDecoder::Decoded& d) { return d.frame != nullptr && !d.damaged; }

    // Notes a decoded frame: the last whole one, or a warning.
    void note(const ClipDecoder::Decoded& d) {
        if (!whole(d)) {
            warn(d);
            return;
        }
        av_frame_unref(last_good.get());
        have_good = av_frame_ref(last_good.get(), d.frame) == 0;
    }

    // Frame `job` did not decode: it shows the nearest whole frame before
    // it, the one this run passed, or else one found by decoding the
    // stretches before its keyframe, back to the start of the clip (black
    // when none is whole). The same frame whichever way decoding came.
    void publish_before(int32_t slot, int64_t job, ClipFit fit) {
        int64_t end = job;
        for (int32_t tries = 0; !have_good && end > 0 && tries < kStretchesBack; ++tries) {
            const int64_t last = end - 1;
            if (!decoder->start_at(last)) break;
            ClipDecoder::Decoded d;
            while (decoder->next(d) && d.index <= last)
                if (whole(d)) note(d);
            const ClipKeyframe& key = playing->keyframes[size_t(playing->seek_from[size_t(last)])];
            end = std::max<int64_t>(clip_frame_of_pts(*playing, key.pts), 0);
        }
        publish(slot, job, fit, good());
    }

    void produce(int64_t job, const ClipWant& wanted, int32_t slot) {
        const ClipFit fit = wanted.fit;
        const auto frames = int64_t(playing->pts.size());
        job = std::clamp<int64_t>(job, 0, frames - 1);
        if (!goes_on_to(job)) {
            have_good = false;
            if (!decoder->start_at(job)) {
                publish(slot, job, fit, nullptr);
                return;
            }
        }
        // On the way to the job, only the frames a draw wants need to come out.
        int64_t kept[kPlayerAhead + 1];
        kept[0] = wanted.frame;
        std::copy(wanted.ahead, wanted.ahead + wanted.ahead_count, kept + 1);
        decoder->skip_before(job, kept, wanted.ahead_count + 1);
        ClipDecoder::Decoded d;
        while (decoder->next(d)) {
            if (d.index > job) break;  // the frame never came out
            if (d.index == job) {
                if (whole(d)) {
                    note(d);
                    publish(slot, job, fit, d.frame);
                } else {
                    warn(d);
                    // The frames before it may have been skipped on the way:
                    // found again from its keyframe, every one decoded.
                    have_good = false;
                    publish_before(slot, job, fit);
                }
                return;
            }
            note(d);
            if (whole(d)) keep(d.index, fit, d.frame);
        }
        // Lost (past the end of what decodes, or skipped by the decoder).
        if (!playing->warned.exchange(true))
            std::fprintf(stderr,
                         "quild: warning: %s: frame %lld cannot be decoded; the frame before it "
                         "shows instead\n",
                         playing->label.c_str(), static_cast<long long>(job));
        have_good = false;
        publish_before(slot, job, fit);
    }
};

ClipPlayer::ClipPlayer() : state_(std::make_unique<State>()) {}

ClipPlayer::~ClipPlayer() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->quit = true;
    }
    state_->work.notify_all();
    if (state_->thread.joinable()) state_->thread.join();
}

void ClipPlayer::play(std::shared_ptr<const ClipMedia> media) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (media == s.media) return;
    s.media = std::move(media);
    ++s.generation;
    s.wanting = false;
    if (!s.thread.joinable()) s.thread = std::thread([&s] { s.run(); });
    s.work.notify_all();
}

const ClipMedia* ClipPlayer::media() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->media.get();
}

void ClipPlayer::prepare(const ClipWant& want) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ask(want);
}

ClipShown ClipPlayer::draw(const ClipWant& want, int64_t deadline_us, uint32_t* target) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.ask(want);
    int32_t slot = -1;
    const auto ready = [&] {
        slot = s.find(want.frame, want.fit, s.generation, false);
        return slot >= 0 || s.media == nullptr;
    };
    const std::chrono::steady_clock::time_point until{std::chrono::microseconds(deadline_us)};
    if (deadline_us == 0) {
        s.done.wait(lock, ready);
    } else if (std::chrono::steady_clock::now() < until) {
        s.done.wait_until(lock, until, ready);
    } else {
        ready();  // past its deadline already: only what is ready now
    }
    if (slot >= 0) {
        std::memcpy(target, s.slots[slot].pixels.data(), kFramePixels * sizeof(uint32_t));
        s.shown = slot;
        return ClipShown::Frame;
    }
    if (s.shown >= 0 && s.slots[s.shown].ready)
        std::memcpy(target, s.slots[s.shown].pixels.data(), kFramePixels * sizeof(uint32_t));
    else
        std::memset(target, 0, kFramePixels * sizeof(uint32_t));
    return ClipShown::Late;
}

}  // namespace quild::media
