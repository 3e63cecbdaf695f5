// A child ffmpeg process fed through a pipe on its standard input.
//
// Started with posix_spawnp (no shell, so paths need no quoting). Writes never
// raise SIGPIPE: the caller ignores that signal while a pipe is open, and a
// write that fails because ffmpeg has gone reports false.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quild::video {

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

class FfmpegPipe {
  public:
    FfmpegPipe() = default;
    ~FfmpegPipe();
    FfmpegPipe(const FfmpegPipe&) = delete;
    FfmpegPipe& operator=(const FfmpegPipe&) = delete;

    // Runs `program` with `args` (args[0] is the program name as ffmpeg sees
    // it). False with a reason in `error()` when it cannot be started.
    bool start(const std::string& program, const std::vector<std::string>& args);
    bool running() const { return child_ > 0; }

    // Writes all of `data`; false when the child stopped reading.
    bool write(const uint8_t* data, size_t size);

    // Closes the pipe and waits: the child's exit status, or -1 when it was
    // killed by a signal or never started.
    int finish();

    const std::string& error() const { return error_; }

  private:
    pid_t child_ = -1;
    int input_ = -1;
    std::string error_;
};

}  // namespace quild::video
