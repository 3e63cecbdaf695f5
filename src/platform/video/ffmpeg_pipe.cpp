/*
 * Spawns a program with a pipe on its standard input and writes raw bytes into it; finish closes
 * the pipe to end the child's input and reaps the child. IgnoreSigpipe sets SIGPIPE to be ignored
 * for its lifetime and restores the previous disposition afterwards.
 */
#include "platform/video/ffmpeg_pipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quild::video {

IgnoreSigpipe::IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_);
}

IgnoreSigpipe::~IgnoreSigpipe() {
    sigaction(SIGPIPE, &previous_, nullptr);
}

FfmpegPipe::~FfmpegPipe() {
    finish();
}

bool FfmpegPipe::start(const std::string& program, const std::vector<std::string>& args) {
    error_.clear();
    int fds[2];
    // Both ends are close-on-exec, so the child inherits neither except through the dup2 onto its
    // standard input.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the child's standard input only.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    const int result =
        posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the write end, so once the child exits no reader remains and writes
    // fail instead of blocking.
    close(fds[0]);
    if (result != 0) {
        close(fds[1]);
        // posix_spawnp returns its error number rather than setting errno.
        error_ = std::strerror(result);
        return false;
    }
    child_ = child;
    input_ = fds[1];
    return true;
}

bool FfmpegPipe::write(const uint8_t* data, size_t size) {
    if (input_ < 0) return false;
    // Writes may be partial or interrupted, so the loop resumes from where the last one stopped.
    while (size > 0) {
        const ssize_t written = ::write(input_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

int FfmpegPipe::finish() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (child_ <= 0) return -1;
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    child_ = -1;
    if (waited < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace quild::video
