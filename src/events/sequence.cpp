// STUB: replaced by the score implementation.
#include "events/sequence.h"

namespace quild {
Sequence::~Sequence() = default;
void clear_sequence(Sequence&) {}
bool parse_sequence_line(const char*, SequenceEntry&) { return false; }
bool load_sequence(Sequence&, const Pack&, LoadStatus&, std::string_view) { return false; }
void load_sequence_text(Sequence&, std::string_view) {}
int32_t find_event_time(const Sequence&, std::string_view) { return -1; }
void skip_until(Sequence&, int32_t) {}
void dispatch_due(Sequence&, int32_t, Engine&, EventHandler) {}
void record_event(Sequence&, int32_t, std::string_view, std::string_view) {}
std::string sequence_to_text(const Sequence&) { return "EOF\n"; }
}  // namespace quild
