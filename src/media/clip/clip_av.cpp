/*
 * Lets libavformat read a clip's bytes through custom read and seek callbacks. Source is either a
 * shared memory buffer or a window [start, start+size) of an open file. AvInput::open fills
 * Source, builds the I/O context on it and opens the container with nested opens refused; the
 * destructor undoes this in reverse. It also sets up the decoder clips use, formats error text and
 * maps a presentation time to a frame index.
 */
#include "media/clip/clip_av.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace quild::media {
namespace {

constexpr int kIoBuffer = 1 << 16;

// `at` is relative to the window; each read seeks the file because the position is not tracked.
// The count is clipped to what remains: with size 1000, at 990 and 65536 wanted, 10 bytes are
// read.
int read_bytes(void* opaque, uint8_t* buffer, int wanted) {
    auto& s = *static_cast<AvInput::Source*>(opaque);
    if (wanted <= 0 || s.at >= s.size) return AVERROR_EOF;
    const size_t n = size_t(std::min<uint64_t>(uint64_t(wanted), s.size - s.at));
    size_t got = n;
    if (s.memory) {
        std::memcpy(buffer, s.memory->data() + s.at, n);
    } else {
        if (fseeko(s.file, off_t(s.start + s.at), SEEK_SET) != 0) return AVERROR(EIO);
        got = std::fread(buffer, 1, n, s.file);
        // A short read advances `at` only by what arrived.
        if (got == 0) return std::ferror(s.file) ? AVERROR(EIO) : AVERROR_EOF;
    }
    s.at += got;
    return int(got);
}

// AVSEEK_SIZE reports the window's size, not the file's. Positions past the end are accepted, and
// read_bytes then answers EOF.
int64_t seek_bytes(void* opaque, int64_t offset, int whence) {
    auto& s = *static_cast<AvInput::Source*>(opaque);
    if (whence & AVSEEK_SIZE) return int64_t(s.size);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = int64_t(s.at);
            break;
        case SEEK_END:
            base = int64_t(s.size);
            break;
        default:
            return AVERROR(EINVAL);
    }
    const int64_t to = base + offset;
    if (to < 0) return AVERROR(EINVAL);
    s.at = uint64_t(to);
    return to;
}

// A clip is one file: a container that names other files (a playlist, a
// concatenation) does not get to open them.
int refuse_nested(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// ffmpeg's own messages stay quiet: a clip's problems are told once, in
// quild's words, by the reader and the player.
void quiet_ffmpeg() {
    // call_once keeps this to one setting even when several threads open clips.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

// The format context is closed first because it uses io_. With custom I/O the context and its
// current buffer, which libavformat may have replaced, are freed here.
AvInput::~AvInput() {
    if (format_ != nullptr) avformat_close_input(&format_);
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (source_.file != nullptr) std::fclose(source_.file);
}

bool AvInput::open(const ClipBytes& bytes, const std::string& name, std::string& why) {
    quiet_ffmpeg();
    if (bytes.memory) {
        source_.memory = bytes.memory;
        source_.size = bytes.memory->size();
    } else {
        source_.file = std::fopen(bytes.path.c_str(), "rb");
        if (source_.file == nullptr || fseeko(source_.file, 0, SEEK_END) != 0) {
            why = "cannot open " + bytes.path;
            return false;
        }
        // The offset is clamped so size cannot underflow: for a 5000-byte file with offset 6000,
        // start is 5000 and size 0. A requested size of 0 means the rest of the file.
        const auto file_size = uint64_t(std::max<off_t>(ftello(source_.file), 0));
        source_.start = std::min(bytes.offset, file_size);
        source_.size = file_size - source_.start;
        if (bytes.size != 0) source_.size = std::min(source_.size, bytes.size);
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    // Read-only context; the callbacks hold &source_, so this object must stay in place while io_
    // lives.
    io_ = buffer != nullptr
              ? avio_alloc_context(buffer, kIoBuffer, 0, &source_, read_bytes, nullptr, seek_bytes)
              : nullptr;
    format_ = io_ != nullptr ? avformat_alloc_context() : nullptr;
    if (format_ == nullptr) {
        // If only the format context failed, io_ owns the buffer and the destructor frees it.
        if (io_ == nullptr) av_free(buffer);
        why = "out of memory";
        return false;
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = refuse_nested;
    const int r = avformat_open_input(&format_, name.c_str(), nullptr, nullptr);
    if (r < 0) {
        // The custom io_ is not freed with it, so the destructor still releases it.
        format_ = nullptr;  // freed by avformat_open_input
        why = "not a video file ffmpeg reads (" + av_error_text(r) + ")";
        return false;
    }
    return true;
}

CodecPtr open_clip_decoder(const AVCodecParameters* params, std::string& why) {
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (codec == nullptr) {
        why =
            std::string("no decoder for ") + avcodec_get_name(params->codec_id) + " in this ffmpeg";
        return nullptr;
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), params) < 0) {
        why = "out of memory";
        return nullptr;
    }
    // One thread a clip: two clips and the show share two cores. Bit-exact,
    // so that a decoder never picks a routine that differs from machine to
    // machine (an IDCT, say).
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_BITEXACT;
    const int r = avcodec_open2(context.get(), codec, nullptr);
    if (r < 0) {
        why = std::string("cannot open the ") + codec->name + " decoder (" + av_error_text(r) + ")";
        return nullptr;
    }
    return context;
}

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Needs media.pts ascending and matches exactly: with pts {0, 512, 1024}, 512 gives 1 and 600
// gives -1.
int64_t clip_frame_of_pts(const ClipMedia& media, int64_t pts) {
    const auto it = std::lower_bound(media.pts.begin(), media.pts.end(), pts);
    if (it == media.pts.end() || *it != pts) return -1;
    return it - media.pts.begin();
}

}  // namespace quild::media
