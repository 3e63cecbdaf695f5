// --osc-out HOST:PORT: what the show does (time, fader, transition, decks,
// events) goes as OSC to a control surface (show/feedback.h).
#include "platform/osc_sender.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--osc-out", nullptr, "HOST:PORT",
     "send the show's time, fader, transition, decks and events as OSC\n"
     "to HOST:PORT (UDP; a numeric address or a host name)",
     [](S& s, V v) {
         const size_t colon = v.rfind(':');
         int32_t port = 0;
         // The port is parsed only to check it lies in 1 to 65535 and is then dropped; an empty
         // host (colon at 0) is refused, and the whole text is stored.
         return colon != V::npos && colon > 0 &&
                parse_number<int32_t>(v.substr(colon + 1), port, 1, 65535) &&
                set_text(s.osc_out, v);
     },
     "write HOST:PORT, e.g. 127.0.0.1:9001"},
};

class OscOutRun final : public FeatureRun {
  public:
    explicit OscOutRun(Engine& engine) : engine_(engine) {}
    // Clears the engine's pointer before the sender it points at is destroyed with this run.
    ~OscOutRun() override { engine_.feedback.out = nullptr; }
    platform::OscSender sender;

  private:
    Engine& engine_;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    auto run = std::make_unique<OscOutRun>(start.engine);
    if (!run->sender.open(start.settings.osc_out, error)) return nullptr;
    // Set only after a successful open, so the engine's feedback never sends through an unopened
    // sender.
    start.engine.feedback.out = &run->sender;
    return run;
}

}  // namespace

extern const Feature feature_osc_out = {
    "osc_out", kOptions, {}, [](const S& s) { return !s.osc_out.empty(); }, start};

}  // namespace quild
