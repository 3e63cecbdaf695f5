// quild --check: loads a show the way a run would and lists every problem.
#pragma once

#include "show/run_settings.h"

namespace quild::app {

// Checks the show, its score and soundtrack, and what each feature the
// settings ask for reads (a controller map). Prints one line per problem on
// stderr and returns 1 when there was any; otherwise prints a summary of the
// show on stdout and returns 0.
int check_show(const RunSettings& settings);

}  // namespace quild::app
