/*
 * Linear lookups by exact comparison over the tables in event_table.h, returning null or -1 when
 * nothing matches.
 */
#include "events/event_table.h"

namespace quild {

const EventRow* find_event(std::string_view name) {
    for (const EventRow& row : kEventTable)
        if (name == row.name) return &row;
    return nullptr;
}

int32_t find_deck_word(std::string_view word, int32_t count) {
    for (int32_t i = 0; i < count && i < kDeckWordCount; ++i)
        if (word == kDeckWords[i]) return i;
    return -1;
}

}  // namespace quild
