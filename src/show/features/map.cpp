// --map FILE: a controller map turns MIDI and OSC messages into score events
// before the interpreter (so a recording replays without it). With --live,
// learning (F12) adds rules to the file, which may not exist yet, and
// mapped values go back to the controller on the virtual port's output.
#include <filesystem>
#include <system_error>

#include "effects/effects.h"
#include "resources/frei0r/frei0r_catalog.h"
#include "show/controller_echo.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/map_reading.h"
#include "show/option_values.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--map", nullptr, "FILE",
     "controller map: rules from MIDI and OSC messages to events\n"
     "(with --check: check the map as well)",
     [](S& s, V v) { return set_text(s.map_file, v); }},
};

class MapRun final : public FeatureRun {};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    const RunSettings& settings = start.settings;
    Engine& engine = start.engine;
    // A bad map stops the show before anything opens. A live show may start
    // from a map that does not exist yet: learning writes it.
    std::error_code ec;
    const bool absent = settings.live && !std::filesystem::exists(settings.map_file, ec);
    if (!absent) {
        Frei0rCatalog plugins = find_frei0r_plugins();
        const ScoreNames names = score_names(default_effect_table(), &plugins);
        std::vector<std::string> problems;
        if (!read_control_map(settings.map_file, names, engine.controls, problems)) {
            for (const std::string& line : problems) error += (error.empty() ? "" : "\n") + line;
            return nullptr;
        }
    }
    // The map reads notes, programs and pitch bend, not only controllers.
    engine.midi_queue.channel_messages = true;
    if (settings.live) {
        engine.live.map_file = settings.map_file;
        // Values go back to the controller on the virtual port's output.
        plan_controller_echo(engine.controller_echo, engine.controls, engine.learned);
    }
    return std::make_unique<MapRun>();
}

void check(Engine& engine, const RunSettings& settings, CheckReport& report) {
    const ScoreNames names = score_names(engine.mixer.effects, &engine.plugins);
    ControlMap map;
    std::vector<std::string> problems;
    read_control_map(settings.map_file, names, map, problems);
    for (std::string& line : problems) report.add(std::move(line));
    report.summary.push_back("map: " + settings.map_file + ", " + std::to_string(map.rules.size()) +
                             (map.rules.size() == 1 ? " rule" : " rules"));
}

}  // namespace

extern const Feature feature_map = {
    "map", kOptions, {}, [](const S& s) { return !s.map_file.empty(); }, start, check};

}  // namespace quild
