// Snapshots taken while a show plays in real time, packed off the engine
// thread: the engine thread only copies the state (a few milliseconds); a
// worker compresses it, and the finished snapshot joins the seek cache the
// next time the engine thread collects.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/seek.h"

namespace quild {

struct Engine;

class SeekPacker {
  public:
    SeekPacker();
    ~SeekPacker();
    SeekPacker(const SeekPacker&) = delete;
    SeekPacker& operator=(const SeekPacker&) = delete;

    // Copies the show state now; packing happens on the worker.
    void submit(Engine& engine, bool on_grid);
    // Moves every packed snapshot into the cache (engine thread).
    void collect(SeekCache& cache);
    // True while a snapshot is waiting or being packed.
    bool busy();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<SeekPoint> waiting_;  // raw state in `packed` until packed
    std::vector<SeekPoint> done_;
    bool packing_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace quild
