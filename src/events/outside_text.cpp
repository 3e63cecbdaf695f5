/*
 * Screens text from live sources before it becomes a score entry: it allows only bytes 0x20-0x7E,
 * lengths below the entry fields' sizes, and names of table rows marked live.
 */
#include "events/outside_text.h"

#include "events/event_table.h"
#include "events/sequence.h"

namespace quild {

bool is_printable_text(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

bool is_live_event(std::string_view name, std::string_view argument) {
    // The >= test keeps one byte free for the terminating NUL.
    if (name.size() >= sizeof(SequenceEntry::name) || !is_printable_text(name) ||
        name.find(',') != std::string_view::npos)
        return false;
    if (argument.size() >= sizeof(SequenceEntry::argument) || !is_printable_text(argument))
        return false;
    const EventRow* row = find_event(name);
    return row != nullptr && row->live;
}

}  // namespace quild
