/*
 * Opens a soundtrack with the decoder the show plays through, then decodes one block. It records
 * format, length, rate and channels, and is playable only when that first read yields bytes.
 */
#include "media/soundtrack_probe.h"

#include <array>

#include "media/soundtrack_decoder.h"

namespace quild::media {

SoundtrackProbe probe_soundtrack(const std::string& path) {
    SoundtrackProbe probe;
    SoundtrackDecoder decoder;
    if (!decoder.open(path)) {
        probe.reason = decoder.error().empty() ? "unreadable" : decoder.error();
        return probe;
    }
    probe.format = decoder.format_name();
    probe.seconds = decoder.seconds();
    probe.rate = decoder.source_rate();
    probe.channels = decoder.source_channels();
    std::array<uint8_t, 4096> block{};
    // 4096 bytes are 1024 output frames of 4 bytes.
    if (decoder.read(block.data(), block.size()) == 0) {
        probe.reason = "no audio could be decoded";
        return probe;
    }
    probe.playable = true;
    return probe;
}

}  // namespace quild::media
