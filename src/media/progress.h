// The render's progress line on stderr: frames done of total, speed, time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quild::media {

// "[#######.............]  140/400 frames  812.5 fps  0:01 left" (bar of
// `width` cells). `fps` 0 or less gives "--:-- left".
std::string format_progress(uint64_t done, uint64_t total, double fps, int width = 30);

class Progress {
  public:
    explicit Progress(uint64_t total);
    // Redraws at most ten times a second (and always at the last frame).
    void update(uint64_t done);
    // Ends the line; returns the average frames per second.
    double finish(uint64_t done);

  private:
    using Clock = std::chrono::steady_clock;
    uint64_t total_;
    Clock::time_point begin_;
    Clock::time_point last_draw_;
    bool terminal_;
    bool drawn_ = false;
};

}  // namespace quild::media
