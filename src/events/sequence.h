// The score: a doubly linked list of time-stamped events.
//
// Loaded entries keep file order; recorded entries (variable changes, live MIDI)
// are inserted by time, already fired. The list always ends in one blank end
// entry that is not itself an event. The first entry lives inside the Sequence;
// the others are heap entries owned by it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/load_status.h"
#include "resources/pack.h"

namespace quild {

class StateArchive;

struct SequenceEntry {
    int32_t time = 0;
    char name[20] = {};
    char argument[32] = {};
    uint8_t fired = 0;
    uint8_t recorded = 0;  // inserted by the recorder while the show ran
    SequenceEntry* previous = nullptr;
    SequenceEntry* next = nullptr;
};

struct Sequence {
    SequenceEntry first;
    SequenceEntry* end = &first;  // the blank end entry
    uint64_t revision = 0;        // counts every change of the list's text
    // A looping show replays what it already recorded: the recorder then
    // leaves out an entry equal to a recorded one (same time, name, argument).
    bool skip_repeats = false;

    Sequence() = default;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();
};

void clear_sequence(Sequence& seq);
// Parses one score line into `entry` (time, name, argument); false for lines
// that are skipped (empty, comments). The "EOF" line is handled by the loader.
bool parse_sequence_line(const char* line, SequenceEntry& entry);
// Loads the score member, replacing the list. Reading ends at a line "EOF" or at
// the member's own end. False when the pack file could not be opened; a missing
// pack or member also sets load_failed.
bool load_sequence(Sequence& seq, const Pack& pack, LoadStatus& status, std::string_view member);
// Loads a score from text (tests, tools); same rules as the member reader.
void load_sequence_text(Sequence& seq, std::string_view text);
int32_t find_event_time(const Sequence& seq, std::string_view name);
void skip_until(Sequence& seq, int32_t t);
// Marks every unfired entry due at `t` fired and hands it to `handler`, in
// list order. The end is re-read every step: a handler may record events.
template <typename Context>
void dispatch_due(
    Sequence& seq, int32_t t, Context& context,
    std::type_identity_t<void (*)(Context& context, const SequenceEntry& entry)> handler) {
    for (SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
        if (!e->fired && e->time <= t) {
            e->fired = 1;
            handler(context, *e);
        }
    }
}
void record_event(Sequence& seq, int32_t t, std::string_view name, std::string_view argument);
// Starts the score anew for a looping show: every loaded entry unfired, every
// recorded entry kept and fired, the recorder skipping repeats from now on.
void rewind_sequence(Sequence& seq);
// Saves or restores every entry (time, name, argument, fired) in list order:
// which entries have fired and what was recorded are part of a show's state.
void visit_sequence(Sequence& seq, StateArchive& archive);
// The sequence as score text (one HH:MM:SS.mmm,name,argument line per entry, then EOF).
std::string sequence_to_text(const Sequence& seq);
// Appends one entry's score line, line feed included.
void append_score_line(std::string& text, int32_t time, const char* name, const char* argument);

}  // namespace quild
