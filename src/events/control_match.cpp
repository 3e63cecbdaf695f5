/*
 * Matches decoded MIDI messages and OSC values against a ControlMap's rules, and hands each event
 * a rule makes to the caller's emit callback. match_midi and match_osc turn a message into a
 * source kind, channel, number, value and range. offer then walks every rule in map order, and
 * each matching rule goes through make_event, which decides whether it fires and formats its
 * argument in a 32-byte stack buffer. Control changes also feed the caller's Cc14Pairs, which must
 * be the same object across calls for a pair's two halves to meet.
 */
#include "events/control_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quild {

namespace {

// One message as the rules see it: the source kind, channel, number, value.
struct Incoming {
    ControlSource source;
    int32_t channel;
    int32_t number;
    double value;
    SourceRange range;
};

// kAnyControl in the rule matches every channel or number.
bool field_matches(int32_t rule, int32_t got) {
    return rule == kAnyControl || rule == got;
}

// A trigger fires only above the bottom of the range: a cc at 0 makes nothing, and a cc at 1
// fires. A note on always has velocity above 0 by the time it gets here.
bool fires(const ControlRule& rule, double value, SourceRange range) {
    if (rule.placeholder != Placeholder::None) return true;
    if (rule.source == ControlSource::NoteOff || rule.source == ControlSource::Program) return true;
    return value > range.low;
}

void make_event(const ControlRule& rule, double value, SourceRange range, void* user,
                ControlEmit emit) {
    if (!fires(rule, value, range)) return;
    char argument[32];
    // The argument is cut to 31 characters, the length that parse_event's error message names when
    // a map loads.
    control_argument(rule, value, range, argument, sizeof argument);
    emit(user, rule.name.c_str(), argument);
}

bool offer(const ControlMap& map, const Incoming& in, void* user, ControlEmit emit) {
    bool claimed = false;
    for (const ControlRule& rule : map.rules) {
        if (rule.source != in.source || !field_matches(rule.channel, in.channel) ||
            !field_matches(rule.number, in.number))
            continue;
        // A rule claims the message even when it does not fire, so a released button is still
        // claimed.
        claimed = true;
        make_event(rule, in.value, in.range, user, emit);
    }
    return claimed;
}

bool cc14_claims(const ControlMap& map, int32_t channel, int32_t pair) {
    for (const ControlRule& rule : map.rules)
        if (rule.source == ControlSource::Cc14 && field_matches(rule.channel, channel) &&
            field_matches(rule.number, pair))
            return true;
    return false;
}

// A controller change: a cc rule, or one half of a cc14 pair.
bool control_change(const ControlMap& map, Cc14Pairs& pairs, int32_t channel, int32_t controller,
                    int32_t value, void* user, ControlEmit emit) {
    bool claimed = offer(
        map,
        {ControlSource::Cc, channel, controller, double(value), source_range(ControlSource::Cc)},
        user, emit);
    // Controllers 64 and up have no cc14 half.
    if (controller >= 64) return claimed;
    // Controllers 7 and 39 both give pair 7: a controller under 32 is the coarse half, and 32-63
    // is the fine half.
    const int32_t pair = controller % 32;
    // Halves are stored only for a pair that some cc14 rule claims; other pairs leave `pairs`
    // untouched.
    if (!cc14_claims(map, channel, pair)) return claimed;
    uint8_t& halves = pairs.halves[channel][pair];
    if (controller < 32) {
        pairs.coarse[channel][pair] = uint8_t(value);
        halves |= 1;
    } else {
        pairs.fine[channel][pair] = uint8_t(value);
        halves |= 2;
    }
    // Once both halves have come, in either order, the bits reset so the next value needs both
    // halves again. Coarse 100 and fine 5 give 100 << 7 | 5 = 12805.
    if (halves == 3) {
        halves = 0;
        const int32_t whole = pairs.coarse[channel][pair] << 7 | pairs.fine[channel][pair];
        offer(
            map,
            {ControlSource::Cc14, channel, pair, double(whole), source_range(ControlSource::Cc14)},
            user, emit);
    }
    // True even when only one half has come, since a cc14 rule claims it.
    return true;
}

}  // namespace

long control_number(const ControlRule& rule, double value, SourceRange range) {
    value = std::clamp(value, range.low, range.high);
    // An unscaled value is rounded after clamping; a scaled value maps linearly. cc14 8192 onto
    // {value:0..255} gives 8192 / 16383 * 255 = 127.51, written as 128. A zero-width range maps to
    // LO.
    if (rule.placeholder != Placeholder::Scaled) return std::lround(value);
    const double span = range.high - range.low;
    const double t = span > 0 ? (value - range.low) / span : 0.0;
    return std::lround(double(rule.low) + t * (double(rule.high) - double(rule.low)));
}

void control_argument(const ControlRule& rule, double value, SourceRange range, char* out,
                      size_t capacity) {
    // Nothing is written when capacity is 0. Otherwise snprintf cuts and NUL-terminates, and the
    // "%s" format keeps any '%' in `before` literal.
    if (capacity == 0) return;
    const long written = control_number(rule, value, range);
    if (rule.placeholder == Placeholder::None) {
        std::snprintf(out, capacity, "%s", rule.before.c_str());
    } else {
        std::snprintf(out, capacity, "%s%ld%s", rule.before.c_str(), written, rule.after.c_str());
    }
}

bool match_midi(const ControlMap& map, Cc14Pairs& pairs, const MidiMessage& message, void* user,
                ControlEmit emit) {
    if (map.rules.empty()) return false;
    // The low nibble of the status is the channel 0-15, and the high nibble is the message kind;
    // the data bytes are masked to 7 bits.
    const int32_t channel = message.status & 0x0F;
    const int32_t d1 = message.data1 & 0x7F;
    const int32_t d2 = message.data2 & 0x7F;
    const SourceRange seven_bits = source_range(ControlSource::Cc);
    switch (message.status & 0xF0) {
        case 0x90:
            if (d2 > 0)
                return offer(map, {ControlSource::Note, channel, d1, double(d2), seven_bits}, user,
                             emit);
            [[fallthrough]];  // velocity 0: a note off
        case 0x80:
            return offer(map, {ControlSource::NoteOff, channel, d1, double(d2), seven_bits}, user,
                         emit);
        case 0xB0:
            return control_change(map, pairs, channel, d1, d2, user, emit);
        case 0xC0:
            // Program change has one data byte, so the program number serves as both number and
            // value.
            return offer(map, {ControlSource::Program, channel, d1, double(d1), seven_bits}, user,
                         emit);
        case 0xE0:
            // Joins the LSB d1 and the MSB d2, so d2 64 with d1 0 gives 8192. Pitchbend rules keep
            // number kAnyControl, so only the channel decides the match.
            return offer(map,
                         {ControlSource::PitchBend, channel, kAnyControl, double(d2 << 7 | d1),
                          source_range(ControlSource::PitchBend)},
                         user, emit);
        default:
            return false;
    }
}

bool match_osc(const ControlMap& map, std::string_view address, const OscValue& value, void* user,
               ControlEmit emit) {
    // parse_control_map sets claims_osc, so a map with no osc rule returns here.
    if (!map.claims_osc) return false;
    // A message without an argument counts as 1, so a trigger rule fires. A non-finite float
    // counts as 0, and an int switches to the 0..127 range.
    double v = 1;
    SourceRange range = source_range(ControlSource::Osc);
    switch (value.kind) {
        case OscValueKind::Float:
            v = std::isfinite(value.real) ? double(value.real) : 0.0;
            break;
        case OscValueKind::Int:
            v = value.whole;
            range = source_range(ControlSource::Cc);
            break;
        case OscValueKind::Bool:
            v = value.whole != 0 ? 1 : 0;
            break;
        case OscValueKind::None:
            break;
    }
    bool claimed = false;
    for (const ControlRule& rule : map.rules) {
        // The address must match exactly.
        if (rule.source != ControlSource::Osc || rule.address != address) continue;
        claimed = true;
        make_event(rule, v, range, user, emit);
    }
    return claimed;
}

}  // namespace quild
