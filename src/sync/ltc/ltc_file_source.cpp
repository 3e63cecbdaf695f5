/*
 * Plays an audio file through LtcDecoder as if it were heard live. open() reads the format with
 * libsndfile and sizes the buffers. Each read() decodes the samples that the time since the first
 * reading covers, then returns the tracker's reading. The first read() creates the decoder
 * anchored at its now_us, so sample 0 counts as heard then.
 */
#include "sync/ltc/ltc_file_source.h"

#include <sndfile.h>

#include <algorithm>

namespace quild::sync {

namespace {

constexpr size_t kBlockFrames = 2048;

}  // namespace

LtcFileSource::~LtcFileSource() {
    if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

bool LtcFileSource::open(const std::string& path, const LtcTrackerRules& rules,
                         std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot read timecode from " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // A file with no channel, or with a rate below 8 kHz, is refused and closed.
    if (info.channels < 1 || info.samplerate < 8000) {
        sf_close(file);
        error = path + " is not an audio file timecode can be read from";
        return false;
    }
    file_ = file;
    channels_ = info.channels;
    sample_rate_ = info.samplerate;
    tracker_ = LtcTracker(rules);
    interleaved_.resize(kBlockFrames * size_t(channels_));
    mono_.resize(kBlockFrames);
    return true;
}

SourceReading LtcFileSource::read(int64_t now_us) {
    if (!decoder_) decoder_ = std::make_unique<LtcDecoder>(sample_rate_, now_us);
    // The samples due by now: 0.5 s after the first reading at 48 kHz is 24000.
    const int64_t heard = int64_t(double(now_us - decoder_->sample_us(0)) * sample_rate_ / 1e6);
    while (!ended_ && decoder_->samples_written() < heard) {
        // At most 2048 frames per read, the size the buffers got in open().
        const sf_count_t want =
            sf_count_t(std::min<int64_t>(heard - decoder_->samples_written(), kBlockFrames));
        const sf_count_t got =
            sf_readf_float(static_cast<SNDFILE*>(file_), interleaved_.data(), want);
        // The end of the file or a read error stops reading for good, and the tracker hears
        // nothing more.
        if (got <= 0) {
            ended_ = true;
            break;
        }
        // Only the first channel of each interleaved frame goes to the decoder.
        for (sf_count_t i = 0; i < got; ++i)
            mono_[size_t(i)] = interleaved_[size_t(i) * size_t(channels_)];
        decoder_->write(mono_.data(), size_t(got), tracker_);
    }
    return tracker_.read(now_us);
}

}  // namespace quild::sync
