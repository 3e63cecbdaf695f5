// Sends a live show through ffmpeg: the pictures as they are presented and
// the soundtrack as it is heard, each with its time, from a thread of its
// own.
//
// The show's thread hands each picture over with `offer`, which copies it
// into a free buffer of a small ring and never waits: when every buffer is
// still queued (the encoder has fallen behind), the picture is left out and
// counted. It tells of every jump of the show (its start, a seek, a loop, a
// rehearsal key) with `jump`, so that the sound follows the show as playback
// does.
//
// The thread starts ffmpeg at the first picture (its time is the stream's
// time 0), writes the stream's head, then each picture as a block stamped
// with its time, and the sound in blocks of about 23 ms once
// their time has passed, decoded by the show's own decoder from where the
// show's playback is at that time (silence without a soundtrack). When
// ffmpeg ends while the show plays (the receiver went away), it says so once
// on stderr and starts ffmpeg again every `retry_ms`, its stream starting
// anew at the next picture; pictures in between are counted as unsent.
//
// Everything is allocated in `start`; `offer` and `jump` allocate nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/ffmpeg_pipe.h"

namespace quild::media {

// Takes pictures at most `fps` a second from a show that may present more
// (a window's timer runs at 100). Time from the first picture is cut into
// slots of one period, each centred on the time a picture is due; a picture
// is taken when it falls into a slot after the last one taken. A show that
// presents at the stream's own rate loses no picture to a timer's jitter of
// up to half a period, and one that presents faster gives one picture a
// slot.
class PictureRate {
  public:
    explicit PictureRate(int32_t fps) : period_us_(1000000 / (fps > 0 ? fps : 1)) {}
    bool take(int64_t at_us) {
        if (!started_) {
            started_ = true;
            first_us_ = at_us;
            return true;
        }
        const int64_t slot = (at_us - first_us_ + period_us_ / 2) / period_us_;
        if (slot <= last_slot_) return false;
        last_slot_ = slot;
        return true;
    }

  private:
    int64_t period_us_;
    int64_t first_us_ = 0;
    int64_t last_slot_ = 0;
    bool started_ = false;
};

struct LiveFeedSettings {
    std::string program = "ffmpeg";  // looked up in PATH
    std::vector<std::string> args;   // its command line, args[0] its name
    std::string target;              // where it sends, for messages
    std::string soundtrack;          // empty or unreadable: silence
    int32_t width = 640;             // of the pictures offered, 4 bytes a pixel (B, G, R, x)
    int32_t height = 480;
    int32_t slots = 3;            // pictures queued at most
    int32_t retry_ms = 3000;      // between attempts once ffmpeg has ended
    int32_t stop_wait_ms = 5000;  // for ffmpeg to end the stream when the show ends
};

// What a feed has done so far; read from any thread.
struct LiveFeedCounts {
    uint64_t sent = 0;      // pictures written to ffmpeg
    uint64_t dropped = 0;   // left out because the encoder was behind
    uint64_t unsent = 0;    // came while there was no ffmpeg to take them
    uint32_t restarts = 0;  // times ffmpeg was started again
    bool sending = false;   // an ffmpeg is taking the stream now
};

class LiveFeed {
  public:
    LiveFeed() = default;
    ~LiveFeed();
    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

    // Allocates the ring and starts the thread; ffmpeg starts at the first
    // picture.
    void start(LiveFeedSettings settings);

    // The show's thread: a picture of width x height pixels shown from
    // `at_us` (CLOCK_MONOTONIC) on. False when it was left out.
    bool offer(const uint8_t* pixels, int64_t at_us);
    // The show's thread: from `at_us` on, playback plays show time `show_ms`.
    void jump(int64_t at_us, int32_t show_ms);

    // Ends the stream: the queued pictures and the sound up to the last one
    // are written, ffmpeg is given `stop_wait_ms` to finish, then killed.
    void finish();

    LiveFeedCounts counts() const;

  private:
    struct Jump {
        int64_t at_us = 0;
        int32_t show_ms = 0;
    };
    struct Connection;

    void run();
    bool connect(Connection& c, int64_t base_us, bool again);
    bool write_picture(Connection& c, size_t slot, int64_t at_us);
    bool write_sound_until(Connection& c, int64_t until_us);
    void lose(Connection& c);
    void place_sound(Connection& c, int64_t at_us);
    bool take_jump(int64_t until_us, Jump& jump);

    LiveFeedSettings settings_;
    size_t frame_bytes_ = 0;
    std::vector<uint8_t> frames_;
    std::vector<int64_t> frame_times_;
    std::vector<uint8_t> head_;
    std::vector<uint8_t> sound_block_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable stopped_;
    size_t next_fill_ = 0;   // show's thread
    size_t next_write_ = 0;  // feed's thread
    size_t queued_ = 0;
    bool closing_ = false;
    bool done_ = false;
    static constexpr size_t kJumps = 16;
    Jump jumps_[kJumps];  // told, not yet applied to the sound, oldest first
    size_t jump_first_ = 0;
    size_t jump_count_ = 0;
    Jump heard_;  // the last jump applied
    bool heard_known_ = false;

    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> unsent_{0};
    std::atomic<uint32_t> restarts_{0};
    std::atomic<bool> sending_{false};

    // A receiver that goes away ends ffmpeg: writes to it then fail instead
    // of ending quild.
    std::unique_ptr<IgnoreSigpipe> no_sigpipe_;
    FfmpegPipe pipe_;
    std::thread thread_;
};

}  // namespace quild::media
