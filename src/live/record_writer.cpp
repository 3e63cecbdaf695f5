/*
 * Mirrors the running score into the --record file from a second thread. The engine thread's
 * after_frame copies each entry into copy_ and swaps it into job_ under mutex_. The writer
 * thread's run swaps job_ into working_, formats it and hands it to write_file_atomically. The
 * three vectors trade buffers by swapping, so capacity is reused. busy_ allows one outstanding
 * copy at a time, and finish, also called by the destructor, joins the writer.
 */
#include "live/record_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "events/sequence.h"

namespace quild {

namespace {

// Reads errno when called, so it must come straight after the failing call and before any other
// system call.
std::string errno_text(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Partial writes continue with the rest, and EINTR retries. A zero-byte write counts as failure so
// the loop cannot spin forever.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(size_t(n));
    }
    return true;
}

// The rename is durable only once the folder that holds the name is on disk.
void sync_folder(const std::string& path) {
    // A bare file name has an empty parent, which means the current folder.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// The rename comes only after fsync and a successful close, so `path` never names partly written
// text.
bool write_file_atomically(const std::string& path, std::string_view text, std::string& error) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno_text("cannot create", temp);
        return false;
    }
    bool ok = write_all(fd, text);
    if (!ok) error = errno_text("cannot write", temp);
    if (ok && ::fsync(fd) != 0) {
        error = errno_text("cannot flush", temp);
        ok = false;
    }
    // close can report a delayed write error; `&& ok` keeps an earlier, more specific error text.
    if (::close(fd) != 0 && ok) {
        error = errno_text("cannot write", temp);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno_text("cannot rename onto", path);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // A failed folder sync is not reported; the file content is already in place.
    sync_folder(path);
    return true;
}

// thread_ is the last member, so the thread starts only after the mutex, the flags and the buffers
// it uses are constructed.
RecordWriter::RecordWriter(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}

RecordWriter::~RecordWriter() {
    finish();
}

void RecordWriter::after_frame(const Sequence& seq, uint32_t now_ms) {
    if (handed_ && seq.revision == handed_revision_) return;
    // Unsigned subtraction survives clock wraparound: at 4294967000 and now 200 the difference is
    // 496, still under the interval.
    if (handed_ && now_ms - handed_at_ < kRecordIntervalMs) return;
    // The revision is unchanged, so this check is simply made again next frame.
    if (busy_.load(std::memory_order_acquire)) return;

    copy_.clear();  // keeps its capacity: it grows only with the score
    for (const SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
        Line& line = copy_.emplace_back();
        line.time = e->time;
        std::memcpy(line.name, e->name, sizeof line.name);
        std::memcpy(line.argument, e->argument, sizeof line.argument);
    }
    busy_.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // copy_ receives the buffer the writer already emptied by its own swap.
        job_.swap(copy_);
        job_waiting_ = true;
    }
    wake_.notify_one();
    handed_ = true;
    handed_revision_ = seq.revision;
    handed_at_ = now_ms;
}

void RecordWriter::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second finish, such as the destructor's after an explicit call, returns here.
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void RecordWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return job_waiting_ || stopping_; });
        // When stopping, a waiting job is still written first; the thread exits only when none is
        // left.
        if (!job_waiting_) return;
        working_.swap(job_);
        job_waiting_ = false;
        // The lock is released during formatting and disk I/O so after_frame never blocks on them.
        lock.unlock();

        text_.clear();
        for (const Line& line : working_) {
            append_score_line(text_, line.time, line.name, line.argument);
        }
        text_ += "EOF\n";
        std::string error;
        if (write_file_atomically(path_, text_, error)) {
            writes_.fetch_add(1);
        } else if (failures_.fetch_add(1) == 0) {
            std::fprintf(stderr, "quild: %s\n", error.c_str());
        }
        busy_.store(false, std::memory_order_release);
        lock.lock();
    }
}

}  // namespace quild
