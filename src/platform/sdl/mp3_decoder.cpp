#include "platform/sdl/mp3_decoder.h"

#include <mpg123.h>

#include <cstdio>

namespace quild::platform {

namespace {

bool library_ready() {
    // mpg123_init is idempotent and cheap; newer releases do nothing here.
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

}  // namespace

Mp3Decoder::~Mp3Decoder() {
    close();
}

void Mp3Decoder::close() {
    if (handle_ == nullptr) return;
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
}

bool Mp3Decoder::open(const std::string& path) {
    close();
    error_.clear();
    if (!library_ready()) {
        error_ = "mpg123 cannot be initialised";
        return false;
    }
    int err = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &err);
    if (handle == nullptr) {
        error_ = mpg123_plain_strerror(err);
        return false;
    }
    // Gapless decoding makes sample positions count from the first real sample,
    // the same for a seek and for a decode from the start.
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_format_none(handle);
    mpg123_format(handle, kSoundtrackRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
        error_ = mpg123_strerror(handle);
        mpg123_delete(handle);
        return false;
    }
    // A full scan gives the exact length and a seek index, so seeks are exact.
    if (mpg123_scan(handle) != MPG123_OK) {
        error_ = mpg123_strerror(handle);
        mpg123_close(handle);
        mpg123_delete(handle);
        return false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK ||
        rate != static_cast<long>(kSoundtrackRate) || channels != 2 ||
        encoding != MPG123_ENC_SIGNED_16) {
        error_ = "no audio that decodes to 44,100 Hz stereo";
        mpg123_close(handle);
        mpg123_delete(handle);
        return false;
    }
    handle_ = handle;
    return true;
}

bool Mp3Decoder::seek(uint64_t frame) {
    if (handle_ == nullptr) return false;
    return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0;
}

size_t Mp3Decoder::read(uint8_t* out, size_t bytes) {
    if (handle_ == nullptr) return 0;
    bytes -= bytes % kSoundtrackFrameBytes;
    size_t total = 0;
    while (total < bytes) {
        size_t done = 0;
        const int result = mpg123_read(handle_, out + total, bytes - total, &done);
        total += done;
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            if (done == 0 && result == MPG123_OK) break;
            continue;
        }
        break;  // MPG123_DONE or an error: end of the soundtrack
    }
    return total - total % kSoundtrackFrameBytes;
}

}  // namespace quild::platform
