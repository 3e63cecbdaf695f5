// --mtc-out: the show's time as MIDI timecode on the virtual MIDI port
// "quild": quarter frames, and a Full Frame at every jump.
#include "platform/platform.h"
#include "show/features/timecode_out_run.h"
#include "show/option_values.h"
#include "sync/mtc_port_out.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--mtc-out", nullptr, nullptr,
     "send the show's time as MIDI timecode on the virtual MIDI port\n"
     "\"quild\" (quarter frames, a Full Frame at every jump)",
     [](S& s, V) { return s.mtc_out = true; }},
};

const OptionRule kRules[] = {
    {[](const S& s) { return s.mtc_out && !s.render_file.empty(); },
     "--mtc-out plays along in real time; a render writes LTC with --ltc-out FILE.wav"},
};

// The port's output side exists once the platform has opened.
class MtcOutRun final : public TimecodeOutRun {
  public:
    explicit MtcOutRun(sync::TimecodeRate rate) : rate_(rate) {}
    bool attach(platform::Platform& platform, std::string&) override {
        own(std::make_unique<sync::MtcPortOut>(platform.midi(), rate_));
        return true;
    }

  private:
    sync::TimecodeRate rate_;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string&) {
    start.backend.virtual_midi_port = true;
    return std::make_unique<MtcOutRun>(start.settings.timecode_rate);
}

}  // namespace

extern const Feature feature_mtc_out = {"mtc_out", kOptions, kRules,
                                        [](const S& s) { return s.mtc_out; }, start};

}  // namespace quild
