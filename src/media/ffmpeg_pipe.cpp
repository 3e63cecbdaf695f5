/*
 * Spawns an ffmpeg child with its input pipes and later reaps it. start creates a frame pipe and,
 * on request, a sound pipe. Both are close-on-exec with their read ends moved to descriptor 10 or
 * above, and posix_spawnp duplicates the read ends onto standard input and kSoundDescriptor in the
 * child; the parent keeps only the write ends. write feeds the frame pipe, take_sound_input hands
 * the sound write end to the caller, and finish closes what is left and waits for the exit status.
 * kill_child touches only the atomic child id, so another thread can call it.
 */
#include "media/ffmpeg_pipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Passed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

namespace quild::media {

IgnoreSigpipe::IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The old action is saved in previous_ so the destructor can restore it.
    sigaction(SIGPIPE, &ignore, &previous_);
}

IgnoreSigpipe::~IgnoreSigpipe() {
    sigaction(SIGPIPE, &previous_, nullptr);
}

FfmpegPipe::~FfmpegPipe() {
    finish();
}

namespace {

// The pipes' read ends are moved to descriptors above those the child gets
// them on, so that setting up one can never overwrite the other.
constexpr int kFirstFreeDescriptor = 10;

// A pipe whose both ends are closed in children; false with `error`.
bool make_pipe(int fds[2], std::string& error) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // F_DUPFD_CLOEXEC returns the lowest free descriptor of at least 10 and keeps close-on-exec on
    // the copy; the original read end is then closed.
    const int moved = fcntl(fds[0], F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    if (moved < 0) {
        error = std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    close(fds[0]);
    fds[0] = moved;
    return true;
}

void close_pipe(int fds[2]) {
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0) close(fds[i]);
        fds[i] = -1;
    }
}

}  // namespace

// Loops over partial writes and retries on EINTR. A size of 0 returns true without writing.
bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool FfmpegPipe::start(const std::string& program, const std::vector<std::string>& args,
                       bool sound_input, bool quiet) {
    error_.clear();
    int frames[2] = {-1, -1};
    int sound[2] = {-1, -1};
    if (!make_pipe(frames, error_)) return false;
    if (sound_input && !make_pipe(sound, error_)) {
        close_pipe(frames);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the child's copies only.
    posix_spawn_file_actions_adddup2(&actions, frames[0], STDIN_FILENO);
    if (sound_input) posix_spawn_file_actions_adddup2(&actions, sound[0], kSoundDescriptor);
    if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers stay valid because args outlives the spawn call.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    const int result =
        posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the read ends whether or not the spawn succeeded. Once the child exits, no
    // reader is left, so writes fail with EPIPE instead of blocking.
    close(frames[0]);
    if (sound[0] >= 0) close(sound[0]);
    if (result != 0) {
        close(frames[1]);
        if (sound[1] >= 0) close(sound[1]);
        // posix_spawnp returns its error number instead of setting errno.
        error_ = std::strerror(result);
        return false;
    }
    child_ = child;
    input_ = frames[1];
    sound_ = sound[1];
    return true;
}

// After this call, finish no longer closes the sound pipe; the caller owns it.
int FfmpegPipe::take_sound_input() {
    const int fd = sound_;
    sound_ = -1;
    return fd;
}

bool FfmpegPipe::write(const uint8_t* data, size_t size) {
    // After finish, or after a failed start, this returns false without changing error_.
    if (input_ < 0) return false;
    if (write_all(input_, data, size)) return true;
    error_ = std::strerror(errno);
    return false;
}

void FfmpegPipe::kill_child() {
    const pid_t child = child_;
    if (child > 0) ::kill(child, SIGKILL);
}

int FfmpegPipe::finish() {
    // Closing the frame pipe gives ffmpeg end of input, so it can finish its files before the wait
    // below returns.
    if (input_ >= 0) close(input_);
    if (sound_ >= 0) close(sound_);
    input_ = sound_ = -1;
    const pid_t child = child_;
    // Also returns -1 on a second call, because child_ is reset after the first wait.
    if (child <= 0) return -1;
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    child_ = -1;
    // A death by signal, such as from kill_child, gives -1.
    if (waited < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace quild::media
