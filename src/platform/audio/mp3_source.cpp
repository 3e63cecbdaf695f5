// mp3 through mpg123, decoded at the file's own rate and channel count.
//
// The file is scanned once at open: that gives the exact length and a seek
// index, so a seek lands on the sample it names in VBR files too. Gapless
// decoding drops the encoder delay and padding recorded in a LAME/Xing
// header; a Fraunhofer VBRI header, which mpg123 decodes as one silent frame,
// is found here and its frame and delay are dropped the same way.
// Resynchronisation has no limit, so garbage in the middle of a file costs
// the frames it covers and decoding goes on after it.
#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/audio/sound_source.h"

namespace quild::platform {

namespace {

// Samples the layer III synthesis lags behind the encoder's timeline; a LAME
// header's delay excludes it, so gapless decoding skips both.
constexpr uint64_t kDecoderDelay = 529;

bool library_ready() {
    // mpg123_init is idempotent and cheap; newer releases do nothing here.
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

uint32_t big_endian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// Samples to drop at the start for a VBRI header: the header frame itself and
// the encoder delay it records. 0 when the first frame holds no VBRI header.
uint64_t vbri_lead(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    uint8_t head[10] = {};
    if (!file.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
    std::streamoff start = 0;
    if (std::memcmp(head, "ID3", 3) == 0) {
        // Sizes in the tag header are syncsafe: 7 bits per byte.
        start = 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 |
                      (head[9] & 0x7F));
        if (head[5] & 0x10) start += 10;  // footer
    }
    uint8_t frame[64] = {};
    file.seekg(start);
    if (!file.read(reinterpret_cast<char*>(frame), sizeof frame)) return 0;
    if (frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return 0;
    // VBRI always sits 32 bytes after the 4-byte frame header.
    const uint8_t* vbri = frame + 36;
    if (std::memcmp(vbri, "VBRI", 4) != 0) return 0;
    const bool mpeg1 = (frame[1] & 0x18) == 0x18;
    const uint64_t frame_samples = mpeg1 ? 1152 : 576;
    return frame_samples + big_endian(vbri + 6, 2) + kDecoderDelay;
}

class Mp3Source final : public SoundSource {
  public:
    Mp3Source(mpg123_handle* handle, uint32_t rate, uint32_t channels, uint64_t frames,
              uint64_t lead)
        : handle_(handle), rate_(rate), channels_(channels), frames_(frames), lead_(lead) {}
    ~Mp3Source() override {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
    Mp3Source(const Mp3Source&) = delete;
    Mp3Source& operator=(const Mp3Source&) = delete;

    uint32_t rate() const override { return rate_; }
    uint32_t channels() const override { return channels_; }
    uint64_t frames() const override { return frames_; }
    const char* format_name() const override { return "mp3"; }

    bool seek(uint64_t frame) override {
        if (frame > frames_) return false;
        return mpg123_seek(handle_, static_cast<off_t>(frame + lead_), SEEK_SET) >= 0;
    }

    size_t read(float* out, size_t frames) override {
        const size_t frame_bytes = sizeof(float) * channels_;
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        const size_t wanted = frames * frame_bytes;
        size_t total = 0;
        int failures = 0;
        while (total < wanted) {
            size_t done = 0;
            const int result = mpg123_read(handle_, bytes + total, wanted - total, &done);
            total += done;
            if (result == MPG123_DONE) break;
            if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
                if (done == 0 && result == MPG123_OK) break;
                failures = 0;
                continue;
            }
            // A damaged frame: mpg123 resynchronises on the next call. Only a
            // run of failures without any audio ends the stream.
            if (done == 0 && ++failures > 64) break;
        }
        return total / frame_bytes;
    }

  private:
    mpg123_handle* handle_;
    uint32_t rate_;
    uint32_t channels_;
    uint64_t frames_;
    uint64_t lead_;  // decoded samples before the music (VBRI files)
};

}  // namespace

std::unique_ptr<SoundSource> open_mp3_source(const std::string& path, std::string& error) {
    if (!library_ready()) {
        error = "mpg123 cannot be initialised";
        return nullptr;
    }
    int err = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &err);
    if (handle == nullptr) {
        error = mpg123_plain_strerror(err);
        return nullptr;
    }
    auto fail = [&](bool opened) {
        error = mpg123_strerror(handle);
        if (opened) mpg123_close(handle);
        mpg123_delete(handle);
        return nullptr;
    };
    // Gapless decoding makes sample positions count from the first real
    // sample, the same for a seek and for a decode from the start.
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0.0);
    // A frame's audio may start up to 511 bytes back in the bit reservoir,
    // which at the lowest bit rates spans more than 20 frames. A seek decodes
    // that many frames before the target, so the first frame after a seek is
    // whole (mpg123's default of a few frames garbles it in VBR files).
    mpg123_param(handle, MPG123_PREFRAMES, 32, 0.0);
    // Any rate, mono or stereo, as float: the file's own format.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i) {
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open(handle, path.c_str()) != MPG123_OK) return fail(false);
    if (mpg123_scan(handle) != MPG123_OK) return fail(true);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) return fail(true);
    if (encoding != MPG123_ENC_FLOAT_32 || rate <= 0 || (channels != 1 && channels != 2)) {
        error = "mpg123 offers no float output for this file";
        mpg123_close(handle);
        mpg123_delete(handle);
        return nullptr;
    }
    // Keep that one format, so a stray frame of another rate is not decoded
    // at a rate the stream does not have.
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels, MPG123_ENC_FLOAT_32);

    const off_t length = mpg123_length(handle);
    uint64_t frames = length > 0 ? static_cast<uint64_t>(length) : 0;
    const uint64_t lead = vbri_lead(path);
    frames = frames > lead ? frames - lead : 0;
    if (frames == 0) {
        error = "no audio frames";
        mpg123_close(handle);
        mpg123_delete(handle);
        return nullptr;
    }
    return std::make_unique<Mp3Source>(handle, static_cast<uint32_t>(rate),
                                       static_cast<uint32_t>(channels), frames, lead);
}

}  // namespace quild::platform
