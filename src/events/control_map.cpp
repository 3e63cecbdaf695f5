/*
 * Parses a controller map, one line at a time, into ControlRule values, and writes a rule back as
 * a line. parse_control_map splits the text on newlines and hands each line to parse_control_rule.
 * That function strips a comment, splits the line at the first "->", and runs parse_source before
 * parse_event, because the event checks read the source and sound fields that the source step set.
 * Small readers consume words from a string_view and store channels and bands 0-based.
 * control_rule_text reverses this, adding back the offsets the readers took away.
 */
#include "events/control_map.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "events/event_table.h"
#include "events/outside_text.h"

namespace quild {

namespace {

// One row per source word: the enum it sets and the highest number the word takes after its
// channel, so parse_source checks note against 0-127 and cc14 against 0-31.
struct SourceWord {
    ControlSource source;
    const char* word;
    int32_t max_number;  // -1: the source takes no number
};

// Searched by word when parsing and by enum when writing a rule back. pitchbend, osc and sound
// hold -1, so parse_source reads no number after them, and osc and sound take no channel either.
constexpr SourceWord kSourceWords[] = {
    {ControlSource::Note, "note", 127},
    {ControlSource::NoteOff, "noteoff", 127},
    {ControlSource::Cc, "cc", 127},
    {ControlSource::Cc14, "cc14", 31},
    {ControlSource::PitchBend, "pitchbend", -1},
    {ControlSource::Program, "program", 127},
    {ControlSource::Osc, "osc", -1},
    {ControlSource::Sound, "sound", -1},
};

struct FeatureWord {
    SoundFeature feature;
    const char* word;
};

// Matched against the word after "sound", and used to name a feature in error messages and in
// control_rule_text.
constexpr FeatureWord kFeatureWords[] = {
    {SoundFeature::Level, "level"}, {SoundFeature::Band, "band"},   {SoundFeature::Onset, "onset"},
    {SoundFeature::Beat, "beat"},   {SoundFeature::Tempo, "tempo"},
};

// Bands are written 1-8 and stored 0-7. Smoothing is capped at 10000 ms on each side. A tempo
// threshold may go up to 300, where other sound thresholds stop at 1.
constexpr int32_t kSoundBandCount = 8;
constexpr int32_t kMaxSmoothingMs = 10000;
constexpr double kMaxTempo = 300;

constexpr std::string_view kArrow = "->";
// Only the start of a placeholder is searched for, so both "{value}" and "{value:LO..HI}" are
// found and parse_placeholder reads the rest.
constexpr std::string_view kValueWord = "{value";

// Newline is left out because parse_control_map has already split on it; '\r' counts, so a line
// that ends in CRLF loses its '\r' when trimmed.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The next word of `text`, which loses it.
std::string_view next_word(std::string_view& text) {
    // Leading blanks go first, so the word starts at index 0. The blank after the word stays in
    // `text` and is trimmed on the next call. At the end of the text the word is empty, which
    // callers treat as missing.
    text = trim(text);
    size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// Error messages show exactly what was read, blanks included, and an empty word shows as two quote
// marks.
std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out.append(text);
    out.push_back('"');
    return out;
}

bool read_int(std::string_view text, int32_t& value) {
    // from_chars rejects a leading '+', so it is dropped first: "+5" reads 5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number, so "12ms" and "" are false, and a value outside int32
    // gives a non-zero errc and false.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "*" or a number from `low` to `high`, stored 0-based from `low`.
bool read_field(std::string_view text, int32_t low, int32_t high, int32_t& out) {
    if (text == "*") {
        out = kAnyControl;
        return true;
    }
    int32_t value = 0;
    // "16" read with 1..16 stores 15, and "0" read as a channel is false. "*" stores kAnyControl;
    // only that case gives a negative result, since every number stored otherwise is 0 or more.
    if (!read_int(text, value) || value < low || value > high) return false;
    out = value - low;
    return true;
}

bool read_real(std::string_view text, double& value) {
    // strtod needs a NUL-terminated string and a string_view carries no terminator, so the text is
    // copied into a 32-byte buffer, and longer text is refused.
    if (text.empty() || text.size() > 31) return false;
    char buffer[32];
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    char* end = nullptr;
    value = std::strtod(buffer, &end);
    // Trailing characters such as "0.7x", and the values inf and nan, are refused, so a threshold
    // that reads is always finite.
    return end == buffer + text.size() && std::isfinite(value);
}

// "100ms", or "10ms/300ms" (attack/release).
bool read_smoothing(std::string_view text, int32_t& attack, int32_t& release) {
    auto milliseconds = [](std::string_view part, int32_t& ms) {
        // A part needs at least one digit before "ms": "ms" alone has size 2 and is false.
        if (part.size() < 3 || part.substr(part.size() - 2) != "ms") return false;
        return read_int(part.substr(0, part.size() - 2), ms) && ms >= 0 && ms <= kMaxSmoothingMs;
    };
    const size_t slash = text.find('/');
    // One value sets both sides: "100ms" gives attack 100 and release 100, while "10ms/300ms"
    // gives 10 and 300.
    if (slash == std::string_view::npos) {
        if (!milliseconds(text, attack)) return false;
        release = attack;
        return true;
    }
    return milliseconds(text.substr(0, slash), attack) &&
           milliseconds(text.substr(slash + 1), release);
}

// Empty for a feature missing from kFeatureWords.
std::string feature_name(SoundFeature feature) {
    for (const FeatureWord& row : kFeatureWords)
        if (row.feature == feature) return row.word;
    return {};
}

// What follows "sound": the feature, a band's number, then `> X` and `~ MS`
// in either order.
bool parse_sound_source(std::string_view text, ControlRule& rule, std::string& error) {
    const std::string_view word = next_word(text);
    const FeatureWord* found = nullptr;
    for (const FeatureWord& row : kFeatureWords)
        if (word == row.word) found = &row;
    if (found == nullptr) {
        error = "sound needs level, band N, onset, beat or tempo, got " + quoted(word);
        return false;
    }
    rule.sound = found->feature;
    // read_field accepts "*", so kAnyControl is refused here by hand: a band rule names exactly
    // one band, and "band 6" stores 5.
    if (rule.sound == SoundFeature::Band) {
        const std::string_view number = next_word(text);
        if (number.empty() || !read_field(number, 1, kSoundBandCount, rule.number) ||
            rule.number == kAnyControl) {
            error = "sound band needs a number 1-8, got " + quoted(number);
            return false;
        }
    }
    // Onset and beat are triggers. Level, band and tempo are values, and only they take `>` and
    // `~`.
    const bool trigger = is_sound_trigger(rule.sound);
    const std::string name = "sound " + std::string(found->word);
    // Each pass reads one mark and the word after it. A repeated mark is read again, so in "> 0.5
    // > 0.7" the later threshold replaces the earlier one.
    for (text = trim(text); !text.empty(); text = trim(text)) {
        const char mark = text.front();
        if (mark != '>' && mark != '~') {
            error = "unexpected " + quoted(text) + " after the source";
            return false;
        }
        text.remove_prefix(1);
        const std::string_view value = next_word(text);
        if (mark == '>') {
            // The top matches rule_range, so `sound tempo > 120` is accepted and `sound level > 2`
            // is not.
            const double top = rule.sound == SoundFeature::Tempo ? kMaxTempo : 1.0;
            double threshold = 0;
            if (trigger) {
                error = name +
                        " is a trigger already; it takes no threshold (set how "
                        "readily onsets fire with --onset-threshold)";
                return false;
            }
            if (!read_real(value, threshold) || threshold < 0 || threshold > top) {
                error = name + " > needs a number from 0 to " + (top > 1 ? "300 (BPM)" : "1") +
                        ", got " + quoted(value);
                return false;
            }
            // parse_event later requires either this flag or a placeholder for a value feature.
            rule.has_threshold = true;
            rule.threshold = float(threshold);
        } else {
            if (trigger) {
                error = name + " is a trigger; it takes no smoothing";
                return false;
            }
            if (!read_smoothing(value, rule.attack_ms, rule.release_ms)) {
                error =
                    "write the smoothing as ~ 100ms, or ~ 10ms/300ms for attack/release "
                    "(at most 10000ms), got " +
                    quoted(value);
                return false;
            }
        }
    }
    return true;
}

// Looks up the first word, then reads what that source needs. Sound hands the rest to
// parse_sound_source, osc reads an address, and the MIDI sources read a channel and, unless their
// max_number is -1, a number.
bool parse_source(std::string_view text, ControlRule& rule, std::string& error) {
    const std::string_view word = next_word(text);
    const SourceWord* found = nullptr;
    for (const SourceWord& row : kSourceWords)
        if (word == row.word) found = &row;
    if (found == nullptr) {
        error = "unknown source " + quoted(word) +
                "; a rule starts with note, noteoff, cc, cc14, pitchbend, program, osc or sound";
        return false;
    }
    rule.source = found->source;
    // Returns at once because parse_sound_source rejects its own trailing text.
    if (rule.source == ControlSource::Sound) return parse_sound_source(text, rule, error);
    if (rule.source == ControlSource::Osc) {
        rule.address = next_word(text);
        if (rule.address.empty() || rule.address.front() != '/') {
            error = "osc needs an address that starts with /, got " + quoted(rule.address);
            return false;
        }
    } else {
        const std::string_view channel = next_word(text);
        // Channels are written 1-16 and stored 0-15, or kAnyControl for "*".
        if (channel.empty() || !read_field(channel, 1, 16, rule.channel)) {
            error = std::string(found->word) + " needs a channel 1-16 or *, got " + quoted(channel);
            return false;
        }
        if (found->max_number >= 0) {
            const std::string_view number = next_word(text);
            if (number.empty() || !read_field(number, 0, found->max_number, rule.number)) {
                error = std::string(found->word) + " needs a number 0-" +
                        std::to_string(found->max_number) + " or *, got " + quoted(number);
                return false;
            }
        }
    }
    // Anything left over, such as a third number after "cc 1 7", is an error rather than being
    // ignored.
    const std::string_view rest = trim(text);
    if (!rest.empty()) {
        error = "unexpected " + quoted(rest) + " after the source";
        return false;
    }
    return true;
}

// "{value}" or "{value:LO..HI}" at the start of `text`; its length in `used`.
bool parse_placeholder(std::string_view text, ControlRule& rule, size_t& used) {
    // `text` starts with "{value", and the first '}' ends the placeholder. `used` covers it, for
    // example 7 for "{value}".
    const size_t close = text.find('}');
    if (close == std::string_view::npos) return false;
    used = close + 1;
    // The part between "{value" and '}' is empty for {value}, or ":0..255" for {value:0..255},
    // which reads low 0 and high 255.
    const std::string_view inside = text.substr(kValueWord.size(), close - kValueWord.size());
    if (inside.empty()) {
        rule.placeholder = Placeholder::Value;
        return true;
    }
    if (inside.front() != ':') return false;
    const size_t dots = inside.find("..");
    if (dots == std::string_view::npos) return false;
    // Both ends must be whole integers. Low may exceed high, and the scale then runs downwards.
    if (!read_int(inside.substr(1, dots - 1), rule.low) ||
        !read_int(inside.substr(dots + 2), rule.high))
        return false;
    rule.placeholder = Placeholder::Scaled;
    return true;
}

// A value written as the event would hold it, for the checks at both ends.
std::string argument_with(const ControlRule& rule, int64_t value) {
    // Without a placeholder the argument is fixed and the value is never written into it.
    if (rule.placeholder == Placeholder::None) return rule.before;
    return rule.before + std::to_string(value) + rule.after;
}

// Reads the event half: the name up to the first comma, then the argument after it (empty when
// there is no comma), then the placeholder. Finally it checks the arguments the rule can make at
// both ends of its range.
bool parse_event(std::string_view text, ControlRule& rule, std::string& error) {
    text = trim(text);
    const size_t comma = text.find(',');
    rule.name = text.substr(0, comma);
    const std::string_view argument =
        comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const EventRow* row = find_event(rule.name);
    // Checked after the lookup so that an empty name gets its own message rather than "unknown
    // event".
    if (rule.name.empty()) {
        error = "no event after ->";
        return false;
    }
    if (row == nullptr) {
        error = "unknown event " + quoted(rule.name);
        return false;
    }
    // Rows that the event table does not mark live are refused.
    if (!row->live) {
        error = quoted(rule.name) + " belongs to the score alone; a controller cannot send it";
        return false;
    }
    const size_t at = argument.find(kValueWord);
    // With no placeholder, `at` is npos and `before` takes the whole argument.
    rule.before = argument.substr(0, at);
    if (at != std::string_view::npos) {
        size_t used = 0;
        if (!parse_placeholder(argument.substr(at), rule, used)) {
            error = "bad placeholder in " + quoted(argument) + "; write {value} or {value:LO..HI}";
            return false;
        }
        rule.after = argument.substr(at + used);
        // A second '{' after the first placeholder is refused, so a rule writes at most one value.
        if (rule.after.find('{') != std::string::npos) {
            error = "more than one placeholder in " + quoted(argument);
            return false;
        }
    } else if (argument.find('{') != std::string_view::npos) {
        error = "bad placeholder in " + quoted(argument) + "; write {value} or {value:LO..HI}";
        return false;
    }
    // A sound value without a threshold only makes sense written into the event.
    if (rule.source == ControlSource::Sound && !is_sound_trigger(rule.sound) &&
        !rule.has_threshold && rule.placeholder == Placeholder::None) {
        error = "sound " + feature_name(rule.sound) + " is a value: fire on a threshold (sound " +
                feature_name(rule.sound) + (rule.sound == SoundFeature::Band ? " N" : "") +
                " > X -> ...) or write it with {value} or {value:LO..HI}";
        return false;
    }
    // The event at both ends of what the source can send.
    const SourceRange range = rule_range(rule);
    int64_t ends[2] = {int64_t(range.low), int64_t(range.high)};
    // An OSC int argument is matched on 0..127 in match_osc, so the upper end checked is 127
    // rather than the float range's 1.
    if (rule.source == ControlSource::Osc) ends[1] = 127;  // an int argument
    // A scaled rule writes LO..HI, so those are the ends checked. For example, cc14 with
    // {value:0..255} is checked with 0 and 255, not 16383.
    if (rule.placeholder == Placeholder::Scaled) {
        ends[0] = rule.low;
        ends[1] = rule.high;
    }
    // The written number is longest where its magnitude is largest, which is at an end of the
    // range, so two checks cover every value in between. For example, midi,101,{value} from cc
    // checks "101,0" and "101,127".
    for (const int64_t end : ends) {
        const std::string made = argument_with(rule, end);
        if (!is_printable_text(made)) {
            error = "the argument " + quoted(made) + " holds a byte that is not printable ASCII";
            return false;
        }
        if (!is_live_event(rule.name, made)) {
            error = "the argument " + quoted(made) + " is longer than 31 characters";
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_sound_trigger(SoundFeature feature) {
    return feature == SoundFeature::Onset || feature == SoundFeature::Beat;
}

// Sound rules use their feature's range, 0..300 for tempo and 0..1 for the rest; every other rule
// takes source_range.
SourceRange rule_range(const ControlRule& rule) {
    if (rule.source == ControlSource::Sound)
        return {0, rule.sound == SoundFeature::Tempo ? kMaxTempo : 1.0};
    return source_range(rule.source);
}

SourceRange source_range(ControlSource source) {
    switch (source) {
        case ControlSource::Cc14:
        case ControlSource::PitchBend:
            return {0, 16383};
        case ControlSource::Osc:
        case ControlSource::Sound:
            return {0, 1};
        default:
            return {0, 127};
    }
}

// Resets `rule` and `blank` first, so a blank or failed line never keeps values from an earlier
// call.
bool parse_control_rule(std::string_view line, ControlRule& rule, bool& blank, std::string& error) {
    blank = false;
    rule = ControlRule{};
    std::string_view text = trim(line);
    // A comment: a line that starts with #, or # after a blank.
    for (size_t i = 0; i < text.size(); ++i) {
        // A '#' starts a comment only at the start of the line or after a blank. "cc 1 7 ->
        // midi,101,{value} # volume" loses " # volume", while "a#b" keeps its '#'.
        if (text[i] == '#' && (i == 0 || is_blank(text[i - 1]))) {
            text = trim(text.substr(0, i));
            break;
        }
    }
    if (text.empty()) {
        blank = true;
        return true;
    }
    // The printable check runs on the whole line before it is split.
    if (!is_printable_text(text)) {
        error = "the line holds a byte that is not printable ASCII";
        return false;
    }
    // The line splits at the first "->". parse_event runs only if the source part succeeds,
    // because its checks read the fields the source set.
    const size_t arrow = text.find(kArrow);
    if (arrow == std::string_view::npos) {
        error = "no \"->\" between the source and the event";
        return false;
    }
    return parse_source(text.substr(0, arrow), rule, error) &&
           parse_event(text.substr(arrow + kArrow.size()), rule, error);
}

// `map` is reset, but `errors` is only appended to, so errors from earlier calls stay in it.
void parse_control_map(std::string_view text, ControlMap& map,
                       std::vector<ControlMapError>& errors) {
    map = ControlMap{};
    int32_t line_number = 0;
    while (!text.empty()) {
        // Lines count from 1. A final newline ends the text without adding an empty last line.
        ++line_number;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ControlRule rule;
        bool blank = false;
        std::string error;
        if (!parse_control_rule(line, rule, blank, error)) {
            errors.push_back({line_number, error});
        } else if (!blank) {
            rule.line = line_number;
            // match_osc returns at once for a map whose claims_osc is false; claims_sound is set
            // the same way for sound rules.
            map.claims_osc = map.claims_osc || rule.source == ControlSource::Osc;
            map.claims_sound = map.claims_sound || rule.source == ControlSource::Sound;
            map.rules.push_back(std::move(rule));
        }
    }
}

// Writes a rule in the syntax parse_control_rule reads, adding back the offset the readers
// removed: channel 0 is written 1, band 4 is written 5, and kAnyControl is written "*".
std::string control_rule_text(const ControlRule& rule) {
    std::string text;
    for (const SourceWord& row : kSourceWords)
        if (row.source == rule.source) text = row.word;
    auto field = [](int32_t value, int32_t low) {
        return value == kAnyControl ? std::string("*") : std::to_string(value + low);
    };
    if (rule.source == ControlSource::Sound) {
        text += " " + feature_name(rule.sound);
        if (rule.sound == SoundFeature::Band) text += " " + std::to_string(rule.number + 1);
        if (rule.has_threshold) {
            char threshold[32];
            // %g keeps six significant digits, so a threshold read as 0.7 and stored as a float is
            // written "0.7".
            std::snprintf(threshold, sizeof threshold, " > %g", double(rule.threshold));
            text += threshold;
        }
        // Zero on both sides means no smoothing, and nothing is written. Equal sides are written
        // once, as "~ 100ms".
        if (rule.attack_ms > 0 || rule.release_ms > 0) {
            text += " ~ " + std::to_string(rule.attack_ms) + "ms";
            if (rule.release_ms != rule.attack_ms)
                text += "/" + std::to_string(rule.release_ms) + "ms";
        }
    } else if (rule.source == ControlSource::Osc) {
        text += " " + rule.address;
    } else {
        text += " " + field(rule.channel, 1);
        // Pitchbend takes no number; every other MIDI source writes one.
        if (rule.source != ControlSource::PitchBend) text += " " + field(rule.number, 0);
    }
    text += " -> " + rule.name;
    // The comma goes in only when there is an argument to write, and a placeholder counts as one
    // even when `before` is empty.
    if (!rule.before.empty() || rule.placeholder != Placeholder::None) text += "," + rule.before;
    if (rule.placeholder == Placeholder::Value) text += "{value}";
    if (rule.placeholder == Placeholder::Scaled)
        text += "{value:" + std::to_string(rule.low) + ".." + std::to_string(rule.high) + "}";
    return text + rule.after;
}

}  // namespace quild
