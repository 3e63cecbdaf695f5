// Keeps the --record file a complete, valid score while the show runs.
//
// After a frame in which the score changed, the engine thread copies the
// score's entries (time, name, argument) into a buffer and hands it to a
// writer thread, which formats the score text and replaces the file
// atomically: a temporary file in the same folder is written, flushed to
// disk and renamed over the file, and the folder is flushed too. Hand-overs
// are at least kRecordIntervalMs apart and never wait for the writer: while
// it is still busy the copy is taken a frame later. A change is on disk
// within kRecordIntervalMs plus one write, so a killed process or a power
// cut loses at most the last second of a performance.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quild {

struct Sequence;

inline constexpr uint32_t kRecordIntervalMs = 500;

// Writes `text` to `path` through `path`.tmp: written, flushed, renamed over
// `path`, folder flushed. On failure `error` says what failed and the old
// file is untouched.
bool write_file_atomically(const std::string& path, std::string_view text, std::string& error);

class RecordWriter {
  public:
    explicit RecordWriter(std::string path);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Engine thread, after each timeline frame; `now_ms` is the frame clock.
    void after_frame(const Sequence& seq, uint32_t now_ms);
    // Stops the writer; a copy already handed over is written first.
    void finish();

    // True while a copy handed over is not on disk yet.
    bool busy() const { return busy_.load(); }
    uint32_t writes() const { return writes_.load(); }
    uint32_t failures() const { return failures_.load(); }

  private:
    struct Line {
        int32_t time;
        char name[20];
        char argument[32];
    };

    void run();

    std::string path_;
    // engine thread
    std::vector<Line> copy_;
    bool handed_ = false;
    uint64_t handed_revision_ = 0;
    uint32_t handed_at_ = 0;
    // shared
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Line> job_;
    bool job_waiting_ = false;
    bool stopping_ = false;
    std::atomic<bool> busy_{false};  // a copy was handed over and is not on disk yet
    std::atomic<uint32_t> writes_{0};
    std::atomic<uint32_t> failures_{0};
    // writer thread
    std::vector<Line> working_;
    std::string text_;
    std::thread thread_;
};

}  // namespace quild
