// --ltc-out SINK: the show's time as SMPTE LTC, sample-exact into FILE.wav
// beside a render or a headless run, or played to an audio output device on
// the real clock. Built where libltc is.
#include "platform/backend.h"
#include "show/features/timecode_out_run.h"
#include "show/option_values.h"
#include "sync/ltc/ltc_device_out.h"
#include "sync/ltc/ltc_wav_out.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--ltc-out", nullptr, "SINK",
     "send the show's time as SMPTE LTC: to an audio output device, or\n"
     "into FILE.wav (with --render or --headless: sample-exact)",
     [](S& s, V v) { return set_text(s.ltc_out, v); }},
};

const OptionRule kRules[] = {
    {[](const S& s) { return !s.ltc_out.empty() && is_wav_path(s.ltc_out) != on_virtual_clock(s); },
     "--ltc-out writes FILE.wav with --render or --headless, and plays to an audio "
     "output device on the real clock"},
};

std::unique_ptr<sync::TimecodeOut> open_ltc_out(const std::string& sink, sync::TimecodeRate rate,
                                                std::string& error) {
    if (is_wav_path(sink)) {
        auto wav = std::make_unique<sync::LtcWavOut>(sink, rate);
        if (!wav->open(error)) return nullptr;
        return wav;
    }
    // An output device, through the first backend that plays to one.
    for (const platform::Backend* backend : platform::built_in_backends()) {
        if (backend->open_playback == nullptr) continue;
        auto device = std::make_unique<sync::LtcDeviceOut>(rate);
        auto playback =
            backend->open_playback(sink, &sync::LtcDeviceOut::fill, device.get(), error);
        if (!playback) return nullptr;
        device->attach(std::move(playback));
        return device;
    }
    error = "cannot send LTC to " + sink + ": this build plays to no audio output devices";
    return nullptr;
}

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    auto out = open_ltc_out(start.settings.ltc_out, start.settings.timecode_rate, error);
    if (!out) return nullptr;
    return std::make_unique<TimecodeOutRun>(std::move(out));
}

}  // namespace

extern const Feature feature_ltc_out = {"ltc_out", kOptions, kRules,
                                        [](const S& s) { return !s.ltc_out.empty(); }, start};

}  // namespace quild
