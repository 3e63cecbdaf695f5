// --mtc-in: the show follows MIDI timecode (quarter frames, Full Frame) from
// the MIDI inputs and from /quild/midi/raw over OSC.
#include "platform/backend.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"
#include "sync/mtc_source.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--mtc-in", nullptr, nullptr,
     "follow MIDI timecode (quarter frames, Full Frame) from the MIDI\n"
     "inputs and from /quild/midi/raw over --osc",
     [](S& s, V) { return s.mtc_in = true; }},
};

class MtcInRun final : public FeatureRun {
  public:
    explicit MtcInRun(sync::MtcTrackerRules rules) : source(rules) {}
    sync::MtcSource source;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string&) {
    sync::MtcTrackerRules rules;
    rules.freewheel_us = int64_t(start.settings.freewheel_ms) * 1000;
    auto run = std::make_unique<MtcInRun>(rules);
    // The MIDI queue hands the source the system messages of the ports and
    // of OSC, which open later.
    start.engine.midi_queue.system_bytes = sync::take_mtc_bytes;
    start.engine.midi_queue.system_user = &run->source;
    start.backend.midi_system = true;
    start.show.sync_source = &run->source;
    start.show.sync_offset_ms = start.settings.sync_offset;
    return run;
}

}  // namespace

extern const Feature feature_mtc_in = {
    "mtc_in", kOptions, {}, [](const S& s) { return s.mtc_in; }, start};

}  // namespace quild
