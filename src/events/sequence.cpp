// The score: loading, dispatching and recording sequence entries.
//
// A score line reads "HH:MM:SS.mmm,name,argument". The time is taken from fixed
// positions (each character code minus '0', no digit check) and only when the
// line has at least 12 characters; the name runs from the first comma to the
// second, the argument is everything after the second comma. Names longer than
// 19 characters and arguments longer than 31 are cut to fit their entry. Empty
// lines and lines starting with '#' or ';' are skipped; a line reading exactly
// "EOF" ends the score, and so does the end of the score's own member.
#include "events/sequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/state_archive.h"

namespace quild {

namespace {

constexpr int kLineCapacity = 128;
constexpr std::size_t kNameChars = sizeof(SequenceEntry::name) - 1;
constexpr std::size_t kArgumentChars = sizeof(SequenceEntry::argument) - 1;
// The largest time a score line can write with two-digit hours.
constexpr int32_t kMaxWritableTime = 99 * 3600000 + 59 * 60000 + 59 * 1000 + 999;

void copy_field(char* out, std::size_t capacity, std::string_view text) {
    std::size_t n = std::min(text.size(), capacity);
    if (n > 0) std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

int64_t digit(const char* line, int position) {
    return int64_t(static_cast<unsigned char>(line[position])) - 48;
}

// Fills the end entry with the parsed line and appends a fresh blank end entry.
// A failed allocation drops the line: the list stays well formed.
void append_line(Sequence& seq, const char* line) {
    if (!parse_sequence_line(line, *seq.end)) return;
    auto* blank = new (std::nothrow) SequenceEntry{};
    if (!blank) {
        SequenceEntry* previous = seq.end->previous;  // blank again, still linked
        *seq.end = SequenceEntry{};
        seq.end->previous = previous;
        return;
    }
    blank->previous = seq.end;
    seq.end->next = blank;
    seq.end = blank;
    ++seq.revision;
}

bool is_end_line(const char* line) {
    return std::strcmp(line, "EOF") == 0;
}

}  // namespace

Sequence::~Sequence() {
    clear_sequence(*this);
}

void clear_sequence(Sequence& seq) {
    SequenceEntry* e = seq.end;
    while (e && e != &seq.first) {
        SequenceEntry* previous = e->previous;
        delete e;
        e = previous;
    }
    seq.first = SequenceEntry{};
    seq.end = &seq.first;
    ++seq.revision;
}

bool parse_sequence_line(const char* line, SequenceEntry& entry) {
    if (line[0] == '\0' || line[0] == '#' || line[0] == ';') return false;
    std::string_view text(line);
    int64_t time = 0;
    if (text.size() >= 12) {
        int64_t hours = digit(line, 0) * 10 + digit(line, 1);
        int64_t minutes = digit(line, 3) * 10 + digit(line, 4);
        int64_t seconds = digit(line, 6) * 10 + digit(line, 7);
        int64_t millis = digit(line, 9) * 100 + digit(line, 10) * 10 + digit(line, 11);
        time = hours * 3600000 + minutes * 60000 + seconds * 1000 + millis;
    }
    // Odd characters give odd but defined times: the sum wraps to 32 bits.
    entry.time = int32_t(uint32_t(uint64_t(time)));
    std::string_view name, argument;
    std::size_t first = text.find(',');
    if (first != std::string_view::npos) {
        std::string_view rest = text.substr(first + 1);
        std::size_t second = rest.find(',');
        name = rest.substr(0, second);
        if (second != std::string_view::npos) argument = rest.substr(second + 1);
    }
    copy_field(entry.name, kNameChars, name);
    copy_field(entry.argument, kArgumentChars, argument);
    return true;
}

bool load_sequence(Sequence& seq, const Pack& pack, LoadStatus& status, std::string_view member) {
    clear_sequence(seq);
    if (pack_find(pack, member) < 0) {
        // Missing member: the failure is recorded and the score stays empty; the
        // result still tells whether the pack file itself could be opened.
        set_load_failed(status, "member " + pack_lookup_name(member) + " not found");
        std::FILE* f = std::fopen(pack.path.c_str(), "rb");
        if (f) std::fclose(f);
        return f != nullptr;
    }
    MemberFile file;
    if (!pack_open_member(pack, member, status, file)) return false;
    char line[kLineCapacity];
    while (read_line(file, line, kLineCapacity) && !is_end_line(line)) append_line(seq, line);
    member_close(file);
    return true;
}

void load_sequence_text(Sequence& seq, std::string_view text) {
    clear_sequence(seq);
    std::size_t at = 0;
    auto next = [&]() -> int {
        return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1;
    };
    char line[kLineCapacity];
    while (read_text_line(next, line, kLineCapacity) && !is_end_line(line)) append_line(seq, line);
}

int32_t find_event_time(const Sequence& seq, std::string_view name) {
    for (const SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
        if (std::string_view(e->name) == name) return e->time;
    }
    return -1;
}

void skip_until(Sequence& seq, int32_t t) {
    for (SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
        if (!e->fired && e->time <= t) e->fired = 1;
    }
}

namespace {

bool already_recorded(const Sequence& seq, int32_t t, std::string_view name,
                      std::string_view argument) {
    char n[sizeof(SequenceEntry::name)];
    char a[sizeof(SequenceEntry::argument)];
    copy_field(n, kNameChars, name);
    copy_field(a, kArgumentChars, argument);
    for (const SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
        if (e->recorded && e->time == t && std::strcmp(e->name, n) == 0 &&
            std::strcmp(e->argument, a) == 0)
            return true;
    }
    return false;
}

}  // namespace

void record_event(Sequence& seq, int32_t t, std::string_view name, std::string_view argument) {
    if (seq.skip_repeats && already_recorded(seq, t, name, argument)) return;
    // The first entry whose successor is after t, or at t and not recorded
    // (the end entry counts as time 0); the new event goes right after it, so
    // the first entry stays first. Events recorded at one time keep the order
    // they happened in, and stay ahead of score entries of that time, which
    // fire later in the same frame: a replay meets them all in the show's order.
    SequenceEntry* e = &seq.first;
    while (e != seq.end && (e->next->time < t || (e->next->time == t && e->next->recorded))) {
        e = e->next;
    }

    if (e != seq.end) {
        auto* entry = new (std::nothrow) SequenceEntry{};
        if (!entry) return;
        entry->time = t;
        copy_field(entry->name, kNameChars, name);
        copy_field(entry->argument, kArgumentChars, argument);
        entry->fired = 1;
        entry->recorded = 1;
        entry->previous = e;
        entry->next = e->next;
        e->next->previous = entry;
        e->next = entry;
        ++seq.revision;
        return;
    }
    auto* blank = new (std::nothrow) SequenceEntry{};
    if (!blank) return;
    SequenceEntry* end = seq.end;
    end->time = t;
    copy_field(end->name, kNameChars, name);
    copy_field(end->argument, kArgumentChars, argument);
    end->fired = 1;
    end->recorded = 1;
    blank->previous = end;
    end->next = blank;
    seq.end = blank;
    ++seq.revision;
}

void append_score_line(std::string& text, int32_t time, const char* name, const char* argument) {
    // Times a line cannot express (negative, 100 hours or more) are clamped.
    int32_t t = std::clamp(time, 0, kMaxWritableTime);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", t / 3600000, t / 60000 % 60,
                  t / 1000 % 60, t % 1000);
    text += stamp;
    text += ',';
    text += name;
    if (argument[0] != '\0') {
        text += ',';
        text += argument;
    }
    text += '\n';
}

void rewind_sequence(Sequence& seq) {
    for (SequenceEntry* e = &seq.first; e != seq.end; e = e->next) e->fired = e->recorded;
    seq.skip_repeats = true;
}

std::string sequence_to_text(const Sequence& seq) {
    std::string text;
    for (const SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
        append_score_line(text, e->time, e->name, e->argument);
    }
    text += "EOF\n";
    return text;
}

void visit_sequence(Sequence& seq, StateArchive& archive) {
    struct Stored {
        int32_t time;
        char name[sizeof(SequenceEntry::name)];
        char argument[sizeof(SequenceEntry::argument)];
        uint8_t fired;
        uint8_t recorded;
    };
    std::vector<Stored> entries;
    if (archive.saving()) {
        for (const SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
            Stored s{};
            s.time = e->time;
            std::memcpy(s.name, e->name, sizeof s.name);
            std::memcpy(s.argument, e->argument, sizeof s.argument);
            s.fired = e->fired;
            s.recorded = e->recorded;
            entries.push_back(s);
        }
    }
    archive.sized(entries);
    if (archive.saving() || !archive.ok()) return;
    clear_sequence(seq);
    for (const Stored& s : entries) {
        SequenceEntry* e = seq.end;
        auto* blank = new (std::nothrow) SequenceEntry{};
        if (!blank) {
            archive.fail();
            return;
        }
        e->time = s.time;
        std::memcpy(e->name, s.name, sizeof s.name);
        std::memcpy(e->argument, s.argument, sizeof s.argument);
        e->name[sizeof s.name - 1] = '\0';
        e->argument[sizeof s.argument - 1] = '\0';
        e->fired = s.fired;
        e->recorded = s.recorded;
        blank->previous = e;
        e->next = blank;
        seq.end = blank;
    }
}

}  // namespace quild
