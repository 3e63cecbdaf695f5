// --osc PORT: OSC events, controller changes, raw MIDI and mapped addresses
// on a UDP port (show/live_sources.h), on 127.0.0.1 unless --osc-bind says
// otherwise. Built where liblo is.
#include <cstdio>

#include "platform/osc/osc_receiver.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/live_sources.h"
#include "show/option_values.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--osc", nullptr, "PORT", "take OSC events on UDP PORT of 127.0.0.1",
     [](S& s, V v) { return parse_number<int32_t>(v, s.osc_port, 1, 65535); }},
    {"--osc-bind", nullptr, "ADDR",
     "with --osc: listen on ADDR instead (0.0.0.0: the whole network)",
     [](S& s, V v) {
         s.osc_bind_given = true;
         return set_text(s.osc_bind, v);
     }},
};

const OptionRule kRules[] = {
    {[](const S& s) { return s.osc_bind_given && s.osc_port == 0; }, "--osc-bind needs --osc PORT"},
};

class OscRun final : public FeatureRun {
  public:
    OscRun(Engine& engine, const RunSettings& settings) : engine_(engine), settings_(settings) {}

    // The port opens with the platform: events and controller changes go to
    // the engine's live queue and MIDI queue from the receiver's thread.
    bool attach(platform::Platform&, std::string& error) override {
        platform::OscHandlers handlers;
        handlers.user = &engine_;
        handlers.event = osc_event;
        handlers.controller = osc_controller;
        handlers.raw_midi = osc_raw_midi;
        handlers.control = osc_control;
        handlers.quild_numbers = osc_feature;
        handlers.ignored = osc_ignored;
        if (!receiver_.open(settings_.osc_bind, uint16_t(settings_.osc_port), handlers, error))
            return false;
        engine_.live.osc_address = settings_.osc_bind + ":" + std::to_string(receiver_.port());
        // Only loopback addresses keep the port to this machine.
        if (settings_.osc_bind.rfind("127.", 0) != 0 && settings_.osc_bind != "::1") {
            std::fprintf(stderr, "quild: warning: OSC port %s is open to the network\n",
                         engine_.live.osc_address.c_str());
        }
        return true;
    }

    bool finish(bool) override {
        receiver_.close();
        return true;
    }

  private:
    Engine& engine_;
    const RunSettings& settings_;
    platform::OscReceiver receiver_;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string&) {
    return std::make_unique<OscRun>(start.engine, start.settings);
}

}  // namespace

extern const Feature feature_osc = {"osc", kOptions, kRules,
                                    [](const S& s) { return s.osc_port != 0; }, start};

}  // namespace quild
