// Sound files for fuzz_soundtrack, a fraction of a second each: WAV (8, 16,
// float, four channels), AIFF, FLAC, Ogg Vorbis and Opus through libsndfile;
// mp3 at each MPEG version through LAME, with and without the info frame and
// behind an ID3v2 tag. Rates other than 44,100 Hz take the resampler.
#include <lame/lame.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "seeds.h"

namespace quild::seeds {
namespace {

// A falling tone with a little noise, `frames` frames of `channels` samples.
std::vector<float> tone(int frames, int channels, int rate) {
    std::vector<float> out;
    // A linear congruential generator with a fixed seed, so every run writes the same noise and
    // the same seeds.
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            // The pitch falls 400 Hz a second from 880 Hz, and each channel sits 110 Hz above the
            // one before. Over 1500 frames at 44100 Hz, t stays under 0.035 s.
            const double hz = 880.0 - 400.0 * t + 110.0 * c;
            // noise>>24 is 0..255, so the noise term spans about -0.05..+0.05. Samples stay within
            // ±0.55.
            out.push_back(float(0.5 * std::sin(2 * M_PI * hz * t) + (noise >> 24) / 2560.0 - 0.05));
        }
    }
    return out;
}

Bytes read_back(const std::filesystem::path& path) {
    Bytes b;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives empty bytes.
    if (!f) return b;
    for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(uint8_t(c));
    std::fclose(f);
    std::filesystem::remove(path);
    return b;
}

Bytes sndfile_bytes(int format, int channels, int rate, int frames) {
    // Every call reuses this one temporary name, overwriting the previous file, and read_back
    // removes it afterwards.
    const auto path = std::filesystem::temp_directory_path() / "quild_seed_sound";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "fuzz_seeds: libsndfile cannot write format %#x: %s\n", format,
                     sf_strerror(nullptr));
        std::exit(1);
    }
    const std::vector<float> samples = tone(frames, channels, rate);
    // The samples are interleaved floats; libsndfile converts them to the sample type of the
    // chosen format.
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return read_back(path);
}

// An mp3 of `frames` frames; `tag`: the LAME info frame filled in.
Bytes mp3_bytes(int channels, int rate, int kbps, int frames, bool tag) {
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 7);
    // No ID3 tag is added, so the stream holds only MPEG frames and, when asked for, the info
    // frame.
    lame_set_write_id3tag_automatic(lame, 0);
    lame_set_bWriteVbrTag(lame, tag ? 1 : 0);
    if (lame_init_params(lame) < 0) {
        std::fprintf(stderr, "fuzz_seeds: LAME refuses %d Hz\n", rate);
        std::exit(1);
    }
    const std::vector<float> samples = tone(frames, channels, rate);
    std::vector<short> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // Left takes channel 0 and right takes the last channel, so a mono file sends the same
        // sample to both. Scaling by 32000 keeps ±0.55 inside a short.
        left[size_t(i)] = short(samples[size_t(i * channels)] * 32000);
        right[size_t(i)] = short(samples[size_t(i * channels + channels - 1)] * 32000);
    }
    // The buffer is LAME's worst-case estimate of 1.25 per sample plus 7200, doubled. For 4608
    // frames that is (5760+7200)*2, or 25920 bytes.
    Bytes mp3(size_t(1.25 * frames + 7200) * 2);
    int n =
        lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(), int(mp3.size()));
    // The flush appends the last frames after the n bytes already encoded.
    n += lame_encode_flush(lame, mp3.data() + n, int(mp3.size()) - n);
    // A negative count from an encoder failure leaves the mp3 empty.
    mp3.resize(size_t(std::max(n, 0)));
    if (tag) {
        unsigned char frame[2880];
        // LAME fills in the info frame only at the end, so it is copied over the space at the
        // start of the stream, and only when it fits.
        const size_t size = lame_get_lametag_frame(lame, frame, sizeof frame);
        if (size > 0 && size <= mp3.size()) std::copy(frame, frame + size, mp3.begin());
    }
    lame_close(lame);
    return mp3;
}

// The soundtrack target's header: the name, then three seek targets in 240ths.
Bytes with_header(bool mp3_name, uint8_t a, uint8_t b, uint8_t c, const Bytes& file) {
    // The first byte chooses the mp3 name; the next three are the seek targets.
    Bytes out = {uint8_t(mp3_name ? 1 : 0), a, b, c};
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

}  // namespace

void write_sound_seeds(const std::filesystem::path& dir) {
    const Bytes wav16 = sndfile_bytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1500);
    write_seed(dir, "wav-16-stereo-44100", with_header(false, 120, 30, 250, wav16));
    // The same WAV bytes go under the mp3 name, and the seek targets 241 and 255 lie above 240.
    write_seed(dir, "wav-16-stereo-44100-named-mp3", with_header(true, 200, 0, 241, wav16));
    write_seed(dir, "wav-8-mono-22050",
               with_header(false, 60, 180, 0,
                           sndfile_bytes(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 22050, 1500)));
    write_seed(dir, "wav-float-stereo-48000",
               with_header(false, 239, 100, 20,
                           sndfile_bytes(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 1000)));
    write_seed(dir, "wav-16-four-channels-44100",
               with_header(false, 100, 200, 255,
                           sndfile_bytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 44100, 800)));
    write_seed(dir, "aiff-24-mono-11025",
               with_header(false, 150, 10, 240,
                           sndfile_bytes(SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 11025, 1000)));
    write_seed(dir, "flac-16-mono-32000",
               with_header(false, 80, 160, 240,
                           sndfile_bytes(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 32000, 3000)));
    write_seed(dir, "ogg-vorbis-stereo-44100",
               with_header(false, 200, 40, 120,
                           sndfile_bytes(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 4410)));
    write_seed(dir, "ogg-opus-mono-48000",
               with_header(false, 30, 220, 100,
                           sndfile_bytes(SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 48000, 4800)));

    // 4608 samples are four MPEG-1 Layer III frames of 1152. At 22050 Hz (MPEG-2, 576 per frame)
    // 2304 is also four frames, and at 8000 Hz (MPEG-2.5) 1152 is two.
    const Bytes mp3 = mp3_bytes(2, 44100, 64, 4608, true);
    write_seed(dir, "mp3-stereo-44100-info-frame", with_header(true, 120, 10, 250, mp3));
    write_seed(dir, "mp3-mono-22050-info-frame",
               with_header(true, 200, 100, 0, mp3_bytes(1, 22050, 32, 2304, true)));
    write_seed(dir, "mp3-mono-8000-plain",
               with_header(false, 60, 239, 241, mp3_bytes(1, 8000, 8, 1152, false)));
    // An ID3v2.4 tag of 16 bytes (syncsafe size) before the stream.
    Bytes tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 16};
    // The 10-byte ID3 header ("ID3", version 4, revision 0, flags 0, four syncsafe size bytes
    // giving 16) is followed by 16 zero bytes of tag body, 26 bytes in all.
    tagged.resize(26, 0);
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    write_seed(dir, "mp3-id3-stereo-44100", with_header(false, 90, 180, 30, tagged));
}

}  // namespace quild::seeds
