// mp3 through mpg123, decoded at the file's own rate and channel count.
//
// The file is scanned once at open: that gives the exact length and a seek
// index, so a seek lands on the sample it names in VBR files too.
// The header frame of LAME/Xing and VBRI files is read here rather than by
// mpg123, which drops the LAME header's encoder delay and padding as soon as
// the file's size disagrees with it (a cut or patched file); mpg123 decodes
// that frame as one frame of silence, and this reader drops it together with
// the encoder delay and the decoder's own delay, and ends the stream where
// the padding begins.
// Resynchronisation has no limit, so garbage in the middle of a file costs
// the frames it covers and decoding goes on after it; stray frames of another
// rate or channel count found in garbage are decoded and dropped.
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "media/sound_source.h"

namespace quild::media {

namespace {

// Samples the layer III synthesis lags behind the encoder's timeline; the
// encoder delay in LAME and VBRI headers excludes it.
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

// Where the music lies in the decoded stream.
struct Framing {
    uint64_t lead = 0;   // decoded samples before the first sample of music
    uint64_t total = 0;  // samples of music; 0 when the file does not say
};

// Reads the first frame for a LAME/Xing or VBRI header.
Framing read_framing(const std::string& path) {
    Framing framing;
    std::ifstream file(path, std::ios::binary);
    // Skip ID3v2 tags (there may be more than one); sizes in a tag header
    // are syncsafe, 7 bits per byte.
    std::streamoff start = 0;
    uint8_t head[10] = {};
    while (file.seekg(start) && file.read(reinterpret_cast<char*>(head), sizeof head) &&
           std::memcmp(head, "ID3", 3) == 0) {
        start += 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 |
                       (head[9] & 0x7F));
        if (head[5] & 0x10) start += 10;  // footer
    }
    file.clear();
    uint8_t frame[200] = {};
    file.seekg(start);
    if (!file.read(reinterpret_cast<char*>(frame), sizeof frame)) return framing;
    const bool layer3 = (frame[1] & 0x06) == 0x02;
    if (frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0 || !layer3) return framing;
    const bool mpeg1 = (frame[1] & 0x18) == 0x18;
    const bool mono = (frame[3] & 0xC0) == 0xC0;
    const bool crc = (frame[1] & 0x01) == 0;
    const uint64_t frame_samples = mpeg1 ? 1152 : 576;

    // VBRI always sits 32 bytes after the frame header; it records the
    // encoder delay but no padding.
    const uint8_t* vbri = frame + 36;
    if (std::memcmp(vbri, "VBRI", 4) == 0) {
        framing.lead = frame_samples + big_endian(vbri + 6, 2) + kDecoderDelay;
        return framing;
    }
    // Xing/Info follows the side information.
    const size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const uint8_t* xing = frame + 4 + (crc ? 2 : 0) + side;
    if (std::memcmp(xing, "Xing", 4) != 0 && std::memcmp(xing, "Info", 4) != 0) return framing;
    const uint32_t flags = big_endian(xing + 4, 4);
    const uint8_t* field = xing + 8;
    uint64_t frames = 0;
    if (flags & 1) {
        frames = big_endian(field, 4);
        field += 4;
    }
    if (flags & 2) field += 4;     // stream bytes
    if (flags & 4) field += 100;   // table of contents
    if (flags & 8) field += 4;     // quality
    framing.lead = frame_samples;  // the header frame decodes as silence
    // The LAME extension: a 9-character encoder name, then at byte 21 the
    // encoder delay and the padding, 12 bits each.
    const uint8_t* lame = field;
    if (lame + 24 > frame + sizeof frame) return framing;
    for (int i = 0; i < 4; ++i) {
        if (lame[i] < 0x20 || lame[i] > 0x7E) return framing;
    }
    const uint64_t delay = uint64_t(lame[21]) << 4 | lame[22] >> 4;
    const uint64_t padding = uint64_t(lame[22] & 0x0F) << 8 | lame[23];
    framing.lead += delay + kDecoderDelay;
    if (frames > 0 && frames * frame_samples > delay + padding) {
        // `frames` counts the audio frames after the header frame.
        framing.total = frames * frame_samples - delay - padding;
    }
    return framing;
}

class Mp3Source final : public SoundSource {
  public:
    Mp3Source(mpg123_handle* handle, uint32_t rate, uint32_t channels, uint64_t frames,
              uint64_t lead)
        : handle_(handle),
          rate_(rate),
          channels_(channels),
          frames_(frames),
          lead_(lead),
          scratch_(kScratchBytes) {}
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
        if (mpg123_seek(handle_, static_cast<off_t>(frame + lead_), SEEK_SET) < 0) return false;
        position_ = frame;
        foreign_ = false;
        return true;
    }

    size_t read(float* out, size_t frames) override {
        frames = static_cast<size_t>(std::min<uint64_t>(frames, frames_ - position_));
        const size_t frame_bytes = sizeof(float) * channels_;
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        const size_t wanted = frames * frame_bytes;
        size_t total = 0;
        int failures = 0;
        while (total < wanted) {
            size_t done = 0;
            // Frames in another format go to the scratch buffer and are dropped.
            const int result = foreign_
                                   ? mpg123_read(handle_, scratch_.data(), scratch_.size(), &done)
                                   : mpg123_read(handle_, bytes + total, wanted - total, &done);
            if (!foreign_) total += done;
            if (result == MPG123_DONE) break;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                foreign_ = rate != long(rate_) || channels != int(channels_) ||
                           encoding != MPG123_ENC_FLOAT_32;
                continue;
            }
            if (result == MPG123_OK) {
                if (done == 0) break;
                failures = 0;
                continue;
            }
            // A damaged frame: mpg123 resynchronises on the next call. Only a
            // run of failures without any audio ends the stream.
            if (done == 0 && ++failures > 64) break;
        }
        const size_t got = total / frame_bytes;
        position_ += got;
        return got;
    }

  private:
    static constexpr size_t kScratchBytes = 1152 * 2 * sizeof(float);

    mpg123_handle* handle_;
    uint32_t rate_;
    uint32_t channels_;
    uint64_t frames_;
    uint64_t lead_;          // decoded samples before the music
    uint64_t position_ = 0;  // next frame of music `read` returns
    bool foreign_ = false;   // mpg123 is decoding frames of another format
    std::vector<unsigned char> scratch_;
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
    // The header frame is decoded as audio; `read_framing` places the music.
    mpg123_param(handle, MPG123_FLAGS, MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0.0);
    mpg123_param(handle, MPG123_VERBOSE, 0, 0.0);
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
    const off_t length = mpg123_length(handle);
    const Framing framing = read_framing(path);
    const uint64_t decoded = length > 0 ? static_cast<uint64_t>(length) : 0;
    uint64_t frames = decoded > framing.lead ? decoded - framing.lead : 0;
    if (framing.total > 0) frames = std::min(frames, framing.total);
    if (frames == 0) {
        error = "no audio frames";
        mpg123_close(handle);
        mpg123_delete(handle);
        return nullptr;
    }
    return std::make_unique<Mp3Source>(handle, static_cast<uint32_t>(rate),
                                       static_cast<uint32_t>(channels), frames, framing.lead);
}

}  // namespace quild::media
