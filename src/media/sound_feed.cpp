#include "media/sound_feed.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "media/ffmpeg_pipe.h"
#include "media/soundtrack_decoder.h"

namespace quild::media {

namespace {

constexpr size_t kBlockFrames = 16384;  // about 0.37 s of sound a write

}  // namespace

uint64_t sound_frames_for(uint64_t frames, int32_t fps) {
    if (fps <= 0) return 0;
    const uint64_t rate = kSoundtrackRate;
    return (frames * rate + static_cast<uint64_t>(fps) - 1) / static_cast<uint64_t>(fps) + rate;
}

SoundFeed::~SoundFeed() {
    stop();
    finish();
}

void SoundFeed::start(const std::string& path, uint32_t byte_position, uint64_t frames, int fd) {
    stop_ = false;
    written_ = 0;
    error_.clear();
    thread_ = std::thread(
        [this, path, byte_position, frames, fd] { run(path, byte_position, frames, fd); });
}

std::string SoundFeed::finish() {
    if (thread_.joinable()) thread_.join();
    return error_;
}

void SoundFeed::run(std::string path, uint32_t byte_position, uint64_t frames, int fd) {
    SoundtrackDecoder decoder;
    if (!decoder.open(path)) {
        error_ = decoder.error().empty() ? "unreadable" : decoder.error();
        close(fd);
        return;
    }
    // Past the end of the soundtrack there is nothing to write.
    if (decoder.set_position(byte_position)) {
        std::vector<uint8_t> block(kBlockFrames * kSoundtrackFrameBytes);
        uint64_t left = frames;
        while (left > 0 && !stop_) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(left, kBlockFrames));
            const size_t got = decoder.read(block.data(), want * kSoundtrackFrameBytes);
            // A write fails only when ffmpeg has stopped reading: it has all
            // the sound it wants, or it failed, which the render reports.
            if (got == 0 || !write_all(fd, block.data(), got)) break;
            const uint64_t done = got / kSoundtrackFrameBytes;
            written_ += done;
            left -= done;
            if (got < want * kSoundtrackFrameBytes) break;  // the soundtrack ended
        }
    }
    close(fd);
}

}  // namespace quild::media
