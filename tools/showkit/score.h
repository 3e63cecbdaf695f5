// The score of the default show as text in the sequence file format:
// "HH:MM:SS.mmm,name,argument" lines in time order, "#" comments (wrapped to
// fit the reader's 127-character lines), a "start" entry first, an "end"
// entry last, then "EOF".
#pragma once

#include <string>

namespace showkit {

std::string make_score();

}  // namespace showkit
