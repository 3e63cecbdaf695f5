/*
 * Makes the timecode outputs of a run and ends them. LTC goes to a WAV file when the sink ends in
 * ".wav", otherwise to an audio device through the first backend that can play to one; without
 * libltc it can only report that it is missing. MTC always goes on the given MIDI port.
 * finish_timecode_out lets the caller end any output, or none, and learn whether what it wrote can
 * be kept.
 */
#include "app/timecode_outs.h"

#include <cctype>
#include <cstdio>

#include "platform/backend.h"
#include "sync/mtc_port_out.h"
#ifdef QUILD_HAVE_LTC
#include "sync/ltc/ltc_device_out.h"
#include "sync/ltc/ltc_wav_out.h"
#endif

namespace quild::app {

// The comparison ignores case, so "take.WAV" counts, while "wav" is too short.
bool is_wav_path(std::string_view sink) {
    constexpr std::string_view kWav = ".wav";
    if (sink.size() < kWav.size()) return false;
    const std::string_view tail = sink.substr(sink.size() - kWav.size());
    for (size_t i = 0; i < kWav.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kWav[i]) return false;
    }
    return true;
}

std::unique_ptr<sync::TimecodeOut> open_ltc_out(const std::string& sink, sync::TimecodeRate rate,
                                                std::string& error) {
#ifdef QUILD_HAVE_LTC
    if (is_wav_path(sink)) {
        auto wav = std::make_unique<sync::LtcWavOut>(sink, rate);
        if (!wav->open(error)) return nullptr;
        return wav;
    }
    // An output device, through the first backend that plays to one.
    for (const platform::Backend* backend : platform::built_in_backends()) {
        if (backend->open_playback == nullptr) continue;
        // The device is made first so its fill callback has an object to write into, and is
        // attached to the playback once that opens.
        auto device = std::make_unique<sync::LtcDeviceOut>(rate);
        auto playback =
            backend->open_playback(sink, &sync::LtcDeviceOut::fill, device.get(), error);
        if (!playback) return nullptr;
        device->attach(std::move(playback));
        return device;
    }
    error = "cannot send LTC to " + sink + ": this build plays to no audio output devices";
    return nullptr;
#else
    (void)sink;
    (void)rate;
    error = "built without LTC (libltc); --ltc-out is not available";
    return nullptr;
#endif
}

std::unique_ptr<sync::TimecodeOut> open_mtc_out(platform::Midi& midi, sync::TimecodeRate rate) {
    return std::make_unique<sync::MtcPortOut>(midi, rate);
}

bool finish_timecode_out(sync::TimecodeOut* out, bool completed) {
    // No output counts as success, so callers can pass one that was never opened.
    if (out == nullptr) return true;
    std::string error;
    if (out->finish(completed, error)) return true;
    std::fprintf(stderr, "quild: %s\n", error.c_str());
    return false;
}

}  // namespace quild::app
