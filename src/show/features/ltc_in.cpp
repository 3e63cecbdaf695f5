// --ltc-in SOURCE: the show follows SMPTE LTC (24, 25, 29.97 drop-frame or 30
// fps) from an audio file read in real time, or from an audio capture
// device. Built where libltc is.
#include <filesystem>
#include <system_error>

#include "platform/backend.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"
#include "sync/ltc/ltc_capture_source.h"
#include "sync/ltc/ltc_file_source.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--ltc-in", nullptr, "SOURCE",
     "follow SMPTE LTC (24, 25, 29.97 drop-frame, 30 fps) from an audio\n"
     "file (WAV, FLAC; read in real time) or an audio capture device",
     [](S& s, V v) { return set_text(s.ltc_in, v); }},
};

// LTC from a file when SOURCE names one, otherwise from the audio input
// device of that name (through the first backend that has audio input).
std::unique_ptr<sync::TimeSource> open_ltc(const RunSettings& settings, std::string& error) {
    sync::LtcTrackerRules rules;
    rules.freewheel_us = int64_t(settings.freewheel_ms) * 1000;
    std::error_code ec;
    if (std::filesystem::is_regular_file(settings.ltc_in, ec)) {
        auto file = std::make_unique<sync::LtcFileSource>();
        if (!file->open(settings.ltc_in, rules, error)) return nullptr;
        return file;
    }
    for (const platform::Backend* backend : platform::built_in_backends()) {
        if (backend->open_capture == nullptr) continue;
        auto capture = backend->open_capture(settings.ltc_in, 0, error);
        if (!capture) return nullptr;
        return std::make_unique<sync::LtcCaptureSource>(std::move(capture), rules);
    }
    error = settings.ltc_in + " is no file, and this build reads no audio input devices";
    return nullptr;
}

class LtcInRun final : public FeatureRun {
  public:
    std::unique_ptr<sync::TimeSource> source;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    auto run = std::make_unique<LtcInRun>();
    run->source = open_ltc(start.settings, error);
    if (!run->source) return nullptr;
    start.show.sync_source = run->source.get();
    start.show.sync_offset_ms = start.settings.sync_offset;
    return run;
}

}  // namespace

extern const Feature feature_ltc_in = {
    "ltc_in", kOptions, {}, [](const S& s) { return !s.ltc_in.empty(); }, start};

}  // namespace quild
