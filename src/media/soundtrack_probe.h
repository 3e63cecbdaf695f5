// Whether a soundtrack file can be played, for checks made before a show runs.
//
// Lives in the quild_media library, which links mpg123, libsndfile and
// libsamplerate but not SDL: link `quild_media` to call it.
#pragma once

#include <cstdint>
#include <string>

namespace quild::media {

struct SoundtrackProbe {
    bool playable = false;
    std::string reason;  // why not, in the reader's words; empty when playable
    std::string format;  // "mp3", "WAV", "FLAC", "Ogg Vorbis", "Opus", ...
    double seconds = 0;  // length of the music
    uint32_t rate = 0;   // the file's own sample rate
    uint32_t channels = 0;
};

// Opens `path` as the show would and decodes its first samples.
SoundtrackProbe probe_soundtrack(const std::string& path);

}  // namespace quild::media
