// quild --check: loads a show the way a run would and lists every problem.
#pragma once

#include <string>

namespace quild::app {

struct CheckOptions {
    std::string data_dir = ".";
    std::string soundtrack;  // empty: brimwhistle.mp3 beside the pack
    std::string score_file;  // a score file checked instead of the pack's
    std::string map_file;    // a controller map checked as well
};

// Prints one line per problem on stderr and returns 1 when there was any;
// otherwise prints a summary of the show on stdout and returns 0.
int check_show(const CheckOptions& options);

}  // namespace quild::app
