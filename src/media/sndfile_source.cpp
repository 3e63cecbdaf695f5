// WAV, FLAC, Ogg Vorbis, Opus, AIFF and the rest of libsndfile's formats,
// read at the file's own rate. Files with more than two channels keep their
// first two (front left and right in WAV and FLAC order). mp3 is left to the
// mp3 reader, which knows gapless headers and damaged frames.
#include <sndfile.h>

#include <algorithm>
#include <vector>

#include "media/sound_source.h"

namespace quild::media {

namespace {

const char* name_of(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            return "WAV";
        case SF_FORMAT_FLAC:
            return "FLAC";
        case SF_FORMAT_AIFF:
            return "AIFF";
        case SF_FORMAT_OGG:
            switch (format & SF_FORMAT_SUBMASK) {
                case SF_FORMAT_OPUS:
                    return "Opus";
                case SF_FORMAT_VORBIS:
                    return "Ogg Vorbis";
                default:
                    return "Ogg";
            }
        default:
            return "sound file";
    }
}

class SndfileSource final : public SoundSource {
  public:
    SndfileSource(SNDFILE* file, const SF_INFO& info)
        : file_(file),
          rate_(static_cast<uint32_t>(info.samplerate)),
          file_channels_(static_cast<uint32_t>(info.channels)),
          frames_(static_cast<uint64_t>(info.frames)),
          format_(info.format) {
        if (file_channels_ > 2) wide_.resize(kWideChunk * file_channels_);
        if ((format_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG)
            skip_.resize(kSkipChunk * file_channels_);
    }
    ~SndfileSource() override { sf_close(file_); }
    SndfileSource(const SndfileSource&) = delete;
    SndfileSource& operator=(const SndfileSource&) = delete;

    uint32_t rate() const override { return rate_; }
    uint32_t channels() const override { return file_channels_ > 2 ? 2 : file_channels_; }
    uint64_t frames() const override { return frames_; }
    const char* format_name() const override { return name_of(format_); }

    bool seek(uint64_t frame) override {
        if (frame > frames_) return false;
        if ((format_ & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG) {
            if (sf_seek(file_, sf_count_t(frame), SEEK_SET) != sf_count_t(frame)) return false;
            position_ = frame;
            return true;
        }
        // libsndfile's Ogg seek can land a few hundred samples off the
        // target, so Ogg files are decoded up to it: forward from where the
        // stream is, or from the start for a step back. Vorbis decodes about
        // a thousand times faster than it plays, Opus two hundred times.
        if (frame < position_) {
            if (sf_seek(file_, 0, SEEK_SET) != 0) return false;
            position_ = 0;
        }
        while (position_ < frame) {
            const size_t step =
                static_cast<size_t>(std::min<uint64_t>(frame - position_, kSkipChunk));
            const sf_count_t got = sf_readf_float(file_, skip_.data(), sf_count_t(step));
            if (got <= 0) return false;
            position_ += uint64_t(got);
        }
        return true;
    }

    size_t read(float* out, size_t frames) override {
        const size_t got = read_frames(out, frames);
        position_ += got;
        return got;
    }

  private:
    static constexpr size_t kWideChunk = 1024;
    static constexpr size_t kSkipChunk = 4096;

    size_t read_frames(float* out, size_t frames) {
        if (file_channels_ <= 2) {
            const sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(frames));
            return got > 0 ? static_cast<size_t>(got) : 0;
        }
        // Wide files: read through a buffer of whole frames, keep two samples.
        size_t total = 0;
        while (total < frames) {
            const size_t chunk = std::min<size_t>(frames - total, kWideChunk);
            const sf_count_t got = sf_readf_float(file_, wide_.data(), sf_count_t(chunk));
            if (got <= 0) break;
            for (sf_count_t i = 0; i < got; ++i) {
                out[2 * (total + i)] = wide_[i * file_channels_];
                out[2 * (total + i) + 1] = wide_[i * file_channels_ + 1];
            }
            total += static_cast<size_t>(got);
            if (static_cast<size_t>(got) < chunk) break;
        }
        return total;
    }

    SNDFILE* file_;
    uint32_t rate_;
    uint32_t file_channels_;
    uint64_t frames_;
    int format_;
    uint64_t position_ = 0;  // next frame `read` returns
    std::vector<float> wide_;
    std::vector<float> skip_;
};

}  // namespace

std::unique_ptr<SoundSource> open_sndfile_source(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        sf_close(file);
        error.clear();
        return nullptr;
    }
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames <= 0) {
        sf_close(file);
        error = "no audio frames";
        return nullptr;
    }
    if (!info.seekable) {
        sf_close(file);
        error = "the file cannot seek";
        return nullptr;
    }
    // Integer files are scaled to [-1, 1); float files are taken as they are.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return std::make_unique<SndfileSource>(file, info);
}

}  // namespace quild::media
