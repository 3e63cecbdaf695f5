// A child ffmpeg process fed through a pipe on its standard input, and on
// request through a second pipe for the sound.
//
// Started with posix_spawnp (no shell, so paths need no quoting). Writes never
// raise SIGPIPE: the caller ignores that signal while a pipe is open, and a
// write that fails because ffmpeg has gone reports false.
//
// The two pipes are fed by two threads that never wait for each other: ffmpeg
// reads its inputs in whatever order its muxer needs, and a thread blocked on
// one pipe must not keep the other from being filled.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quild::media {

// While one lives, writes to a pipe whose reader died fail with EPIPE instead
// of ending the process.
class IgnoreSigpipe {
  public:
    IgnoreSigpipe();
    ~IgnoreSigpipe();
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

  private:
    struct sigaction previous_ {};
};

// The descriptor on which the child reads the sound pipe ("pipe:3").
inline constexpr int kSoundDescriptor = 3;

// Writes all of `size` bytes at `data` to `fd`; false with errno set when the
// reader is gone.
bool write_all(int fd, const uint8_t* data, size_t size);

class FfmpegPipe {
  public:
    FfmpegPipe() = default;
    ~FfmpegPipe();
    FfmpegPipe(const FfmpegPipe&) = delete;
    FfmpegPipe& operator=(const FfmpegPipe&) = delete;

    // Runs `program` with `args` (args[0] is the program name as ffmpeg sees
    // it); with `sound_input` the child also reads a second pipe on
    // descriptor kSoundDescriptor; `quiet` sends the child's messages to
    // /dev/null. False with a reason in `error()` when it cannot be started.
    bool start(const std::string& program, const std::vector<std::string>& args,
               bool sound_input = false, bool quiet = false);
    bool running() const { return child_ > 0; }
    // Ends the child at once (SIGKILL); a write blocked on the pipe then
    // fails. Safe from another thread while the pipe is written.
    void kill_child();

    // The write end of the sound pipe, handed over to the caller, who closes
    // it when the sound is written; -1 when there is none (or it was taken).
    int take_sound_input();

    // Writes all of `data`; false when the child stopped reading.
    bool write(const uint8_t* data, size_t size);

    // Closes the pipe and waits: the child's exit status, or -1 when it was
    // killed by a signal or never started.
    int finish();

    const std::string& error() const { return error_; }

  private:
    std::atomic<pid_t> child_{-1};
    int input_ = -1;
    int sound_ = -1;
    std::string error_;
};

}  // namespace quild::media
