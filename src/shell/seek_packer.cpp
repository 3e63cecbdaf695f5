/*
 * Compresses show-state snapshots on one worker thread so the engine thread only pays for copying
 * the state. `submit` copies the raw state into a `SeekPoint` and queues it in `waiting_`; `run`
 * takes points one at a time, packs them outside the lock and moves the successes to `done_`;
 * `collect` later hands them to the cache in show-time order. Every queue and flag is shared under
 * `mutex_`, with `wake_` waking the worker.
 */
#include "shell/seek_packer.h"

#include <algorithm>
#include <utility>

#include "shell/seek_store.h"
#include "show/engine.h"
#include "show/show_state.h"

namespace quild {

// Members are built in declaration order and `worker_` comes last, so the mutex, condition
// variable and flags exist before the thread starts running `run`.
SeekPacker::SeekPacker() : worker_([this] { run(); }) {}

SeekPacker::~SeekPacker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void SeekPacker::submit(Engine& engine, bool on_grid) {
    SeekPoint point;
    point.show_time = engine.clock.show_time;
    point.frames = engine.clock.frames;
    point.on_grid = on_grid;
    point.packed = save_show_state(engine);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(std::move(point));
    }
    wake_.notify_one();
}

void SeekPacker::collect(SeekCache& cache) {
    std::vector<SeekPoint> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done.swap(done_);
    }
    for (SeekPoint& point : done) {
        // `upper_bound` puts a point after any existing point with the same show time, keeping
        // `points` sorted.
        auto at = std::upper_bound(cache.points.begin(), cache.points.end(), point.show_time,
                                   [](int32_t t, const SeekPoint& p) { return t < p.show_time; });
        cache.points.insert(at, std::move(point));
    }
}

bool SeekPacker::busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return packing_ || !waiting_.empty();
}

void SeekPacker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        // `stop_` is tested before the queue, so points still waiting at destruction are dropped,
        // not packed.
        if (stop_) return;
        SeekPoint point = std::move(waiting_.front());
        waiting_.pop_front();
        packing_ = true;
        // The lock is released while compressing, so `submit`, `collect` and `busy` don't wait for
        // a pack.
        lock.unlock();
        std::vector<uint8_t> packed;
        const bool ok = pack_snapshot(point.packed, packed);
        point.packed = std::move(packed);
        lock.lock();
        packing_ = false;
        // A snapshot that fails to pack is dropped silently; it never reaches the cache.
        if (ok) done_.push_back(std::move(point));
    }
}

}  // namespace quild
