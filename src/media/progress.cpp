/*
 * Draws a render's progress line on stderr. format_progress builds a bar plus counts, speed and
 * time left, and Progress decides when to draw it. It is redrawn in place with a carriage return
 * on a terminal, or as a new line in a log. Callers construct it with the total, call update as
 * frames finish, then call finish, which ends the line and returns the average frames per second.
 */
#include "media/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace quild::media {

std::string format_progress(uint64_t done, uint64_t total, double fps, int width) {
    done = std::min(done, total);
    width = std::max(width, 0);
    // With total 0 the bar is full; otherwise done=140, total=400, width=30 fills 140*30/400 = 10
    // cells.
    const int filled = total == 0 ? width : static_cast<int>(done * width / total);
    std::string text;
    text.reserve(size_t(width) + 2);
    text += '[';
    text.append(size_t(filled), '#');
    text.append(size_t(width - filled), '.');
    text += ']';
    char numbers[96];
    if (fps > 0.0) {
        // Remaining frames over speed, rounded: 260 frames at 100 fps gives 2.6+0.5, so 3 s,
        // printed "0:03".
        const uint64_t left = static_cast<uint64_t>((total - done) / fps + 0.5);
        std::snprintf(numbers, sizeof numbers, " %5llu/%llu frames %7.1f fps %3llu:%02llu left",
                      static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                      fps, static_cast<unsigned long long>(left / 60),
                      static_cast<unsigned long long>(left % 60));
    } else {
        std::snprintf(numbers, sizeof numbers, " %5llu/%llu frames     --- fps --:-- left",
                      static_cast<unsigned long long>(done),
                      static_cast<unsigned long long>(total));
    }
    return text + numbers;
}

Progress::Progress(uint64_t total)
    : total_(total), begin_(Clock::now()), last_draw_(begin_), terminal_(isatty(STDERR_FILENO)) {}

void Progress::update(uint64_t done) {
    const Clock::time_point now = Clock::now();
    // On a terminal the line is redrawn in place; in a log, a line every 5 s.
    const auto interval = terminal_ ? std::chrono::milliseconds(100) : std::chrono::seconds(5);
    // The last frame (done reaching total) skips both throttles.
    if (done < total_ && drawn_ && now - last_draw_ < interval) return;
    // In a log the first line waits until 5 s have passed since the start.
    if (done < total_ && !terminal_ && !drawn_ && now - begin_ < interval) return;
    const double seconds = std::chrono::duration<double>(now - begin_).count();
    const double fps = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const std::string line = format_progress(done, total_, fps);
    std::fprintf(stderr, terminal_ ? "\rquild: rendering %s" : "quild: rendering %s\n",
                 line.c_str());
    std::fflush(stderr);
    last_draw_ = now;
    drawn_ = true;
}

double Progress::finish(uint64_t done) {
    const double seconds = std::chrono::duration<double>(Clock::now() - begin_).count();
    // Only a terminal line drawn with "\r" lacks its newline.
    if (drawn_ && terminal_) std::fputc('\n', stderr);
    return seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
}

}  // namespace quild::media
