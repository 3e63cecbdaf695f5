// The quild command line: the core's table of options, and the options of
// every feature the build has (show/feature.h), read into the run's
// settings. The parser and the help text both read the tables.
#pragma once

#include <span>
#include <string>

#include "show/feature.h"
#include "show/option_row.h"
#include "show/run_settings.h"

namespace quild::app {

// The options the core reads, in the order the help lists them.
std::span<const OptionRow> core_options();

// Reads argv into `settings`; on Bad, `error` says what was wrong.
CliAction parse_command_line(int argc, const char* const* argv, RunSettings& settings,
                             std::string& error);

// The help text, made from the tables.
const std::string& usage_text();

}  // namespace quild::app
