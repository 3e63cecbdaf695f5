#include "show/control_learning.h"

#include <cstdio>
#include <string>

#include "core/whole_file.h"
#include "live/learn.h"
#include "live/record_writer.h"
#include "show/engine.h"

namespace quild {

namespace {

constexpr int32_t kLearntLineMs = 4000;  // how long the overlay shows the result

// The map file with `line` added at the end.
bool append_rule(const std::string& path, const std::string& line, std::string& error) {
    // A map that does not exist yet starts empty.
    std::string text;
    read_whole_file(path, text);
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line + '\n';
    return write_file_atomically(path, text, error);
}

}  // namespace

bool learn_from_midi(Engine& engine, const MidiMessage& message) {
    LearnState& learn = engine.live.learn;
    if (learn.step != LearnStep::Control) return false;
    ControlRule rule;
    if (!learnt_rule(learn, message, rule)) return false;
    const std::string line = control_rule_text(rule);
    std::string error;
    learn.failed = !append_rule(engine.live.map_file, line, error);
    std::snprintf(learn.line, sizeof learn.line, "%s", learn.failed ? error.c_str() : line.c_str());
    if (!learn.failed) {
        rule.line = int32_t(engine.learned.rules.size()) + 1;
        engine.learned.rules.push_back(rule);
        if (engine.live.keys)
            plan_controller_echo(engine.controller_echo, engine.controls, engine.learned);
    }
    learn.step = LearnStep::Done;
    learn.shown_until = engine.clock.show_time + kLearntLineMs;
    return true;
}

}  // namespace quild
