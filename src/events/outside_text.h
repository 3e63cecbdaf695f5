// Text that arrives from outside the show (OSC, a controller map, any live
// source) becomes a line of the score file, which people read and edit. It is
// taken only as printable ASCII, 0x20 to 0x7E: a control byte would split or
// forge a line, a byte of 0x80 or more is no character of the score's text.
#pragma once

#include <string_view>

namespace quild {

bool is_printable_text(std::string_view text);

// True for an event a live source may send: a row of the event table marked
// live, and an argument of printable text that fits a score entry (at most 31
// characters). The name is printable text without a comma as well, which
// every live name of the table is.
bool is_live_event(std::string_view name, std::string_view argument);

}  // namespace quild
