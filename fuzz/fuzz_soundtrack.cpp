// A soundtrack file of any format, as the show opens it: the probe, then the
// decoder from the start (up to two seconds of output), then three seeks,
// each followed by a read. Files at other rates than 44,100 Hz go through the
// resampler.
//
// The input is a 4-byte header and the file's bytes:
//   byte 0     bit 0 set: the file is named .mp3 (tried as mp3 first), else .wav
//   bytes 1-3  seek targets, in 240ths of the decoder's length (above 240:
//              past the end)
//
// What the decoder promises is checked: a probe that finds the file playable
// names its format, rate and channels; whole frames only, never more than
// asked; no more output than the length it announced; a seek past the end
// fails, and a failed seek leaves nothing to read; a seek made twice gives
// the same output (but in mp3, see below).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "media/soundtrack_decoder.h"
#include "media/soundtrack_probe.h"

namespace {

using quild::media::kSoundtrackFrameBytes;
using quild::media::kSoundtrackRate;

constexpr size_t kHeader = 4;
constexpr size_t kBlockBytes = 4096;
constexpr uint64_t kMaxFrames = 2 * kSoundtrackRate;  // decoded from the start

// A broken promise names itself before the input fails.
#define CHECK(condition)                                                       \
    do {                                                                       \
        if (!(condition)) {                                                    \
            std::fprintf(stderr, "fuzz_soundtrack: failed: %s\n", #condition); \
            __builtin_trap();                                                  \
        }                                                                      \
    } while (0)

const std::string& scratch(bool mp3_name) {
    static const quild::fuzz::ScratchFile mp3("quild_fuzz_sound", ".mp3");
    static const quild::fuzz::ScratchFile wav("quild_fuzz_sound", ".wav");
    return mp3_name ? mp3.path : wav.path;
}

// Reads one block; whole frames, never more than asked.
size_t read_block(quild::media::SoundtrackDecoder& decoder, uint8_t* block, size_t bytes) {
    const size_t got = decoder.read(block, bytes);
    CHECK(got <= bytes && got % kSoundtrackFrameBytes == 0);
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return -1;
    const std::string& path = scratch(data[0] & 1);
    quild::fuzz::write_file(path, data + kHeader, size - kHeader);

    const quild::media::SoundtrackProbe probe = quild::media::probe_soundtrack(path);
    if (probe.playable) {
        CHECK(!probe.format.empty() && probe.rate > 0 &&
              (probe.channels == 1 || probe.channels == 2) && probe.seconds > 0);
    } else {
        CHECK(!probe.reason.empty());
    }

    quild::media::SoundtrackDecoder decoder;
    if (!decoder.open(path)) {
        CHECK(!probe.playable);
        return 0;
    }
    CHECK(decoder.source_rate() > 0 && *decoder.format_name() != '\0');
    CHECK(decoder.source_channels() == 1 || decoder.source_channels() == 2);
    // The length in output frames, rounded up.
    const uint64_t length = uint64_t(std::ceil(decoder.seconds() * kSoundtrackRate));
    const uint64_t rate = decoder.source_rate();
    const uint64_t source_frames = uint64_t(std::llround(decoder.seconds() * double(rate)));

    static uint8_t block[kBlockBytes];
    uint64_t frames = 0;
    for (;;) {
        const size_t got = read_block(decoder, block, kBlockBytes);
        frames += got / kSoundtrackFrameBytes;
        if (got < kBlockBytes || frames >= kMaxFrames) break;
    }
    // The resampler's filter may round the last frame either way.
    CHECK(frames <= length + 1);

    // Each seek, twice: the same target gives the same output. Not for mp3:
    // in a damaged stream mpg123 resynchronises from wherever its reader
    // stood before the seek, so garbage may decode differently each time.
    const bool repeatable = std::strcmp(decoder.format_name(), "mp3") != 0;
    static uint8_t again[kBlockBytes];
    for (size_t i = 1; i < kHeader; ++i) {
        const uint64_t target = length * data[i] / 240;
        const bool moved = decoder.seek(target);
        // Past the end: the file's sample nearest the target lies beyond its last.
        const uint64_t landed = (target * rate + kSoundtrackRate / 2) / kSoundtrackRate;
        if (landed > source_frames) CHECK(!moved);
        const size_t got = read_block(decoder, block, kBlockBytes);
        if (!moved) {
            CHECK(got == 0);
            continue;
        }
        if (!repeatable) continue;
        CHECK(decoder.seek(target));
        CHECK(read_block(decoder, again, kBlockBytes) == got);
        CHECK(std::memcmp(block, again, got) == 0);
    }
    return 0;
}
