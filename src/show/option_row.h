// One command-line option: its name, its value, its help text and how the
// value is read into the run's settings. The core options and each feature's
// own options are tables of these rows; the parser and the help text read
// them all.
#pragma once

#include <cstdint>
#include <string_view>

#include "show/run_settings.h"

namespace quild {

enum class CliAction : uint8_t { Run, Help, Version, ListPlugins, ClipParams, Bad };

struct OptionRow {
    const char* name;   // "--fps"
    const char* alias;  // another spelling, or null
    const char* value;  // what the value is called in the help ("N"); null: a flag
    // The help text; each '\n' starts a line under the first.
    const char* help;
    // Stores the value, or sets the flag (the value is then empty). False
    // refuses the value.
    bool (*apply)(RunSettings& settings, std::string_view value);
    // What a refused value's error adds, or null.
    const char* hint = nullptr;
    // Help, Version, ListPlugins and ClipParams end the reading of the command line.
    CliAction action = CliAction::Run;
};

// Options that do not go together, checked once the whole line is read:
// `broken` names a combination the run refuses with `error`.
struct OptionRule {
    bool (*broken)(const RunSettings& settings);
    const char* error;
};

}  // namespace quild
